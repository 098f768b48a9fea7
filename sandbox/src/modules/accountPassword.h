#pragma once

#include <QByteArray>
#include <QString>

// Password storage of the sandbox's accounts: PBKDF2-HMAC-SHA256 with a random 16-byte salt per
// password. The stored text is "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"; the
// password itself is never stored or printed.
namespace AccountPassword {

inline constexpr int defaultIterations = 120'000;

QString hash(const QString &password, int iterations = defaultIterations);

// Constant-time comparison against a stored text; false for any malformed stored text.
bool verify(const QString &password, const QString &stored);

// Spends the time of verify() on a stored text that matches no password, so that refusing a phone
// without an account (or without a password) takes as long as refusing a wrong password.
void verifyNothing(const QString &password);

} // namespace AccountPassword
