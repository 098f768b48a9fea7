#pragma once

#include "apiError.h"
#include "httpMessage.h"

#include <optional>

// Request signing of the backend: "verify-time" is the client's clock in whole milliseconds since
// the epoch (decimal digits only), "verify-encrypt" the MD5 of salt + those digits as 32 lower-case
// hex digits. The time must lie within ±5 minutes of the server's clock.
namespace Signature {

inline constexpr qint64 windowMs = 5 * 60 * 1000;

// Whether the two are equal, in a time that depends on their lengths only: for comparing a MAC an
// attacker could otherwise probe byte by byte.
bool constantTimeEquals(QByteArrayView given, QByteArrayView expected);

QString sign(const QString &salt, const QByteArray &timeDigits);
// The failure to report, or nullopt when the request is signed correctly with `salt`.
std::optional<ApiError> check(const HttpRequest &request, const QString &salt, qint64 nowMs);

} // namespace Signature
