#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// AES-256-GCM sealing of the configuration payload: Base64(nonce(12) ‖ ciphertext ‖ tag(16)),
// no associated data, a fresh random nonce per call. `key` must be 32 bytes.
namespace ConfigCipher {

std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plaintext);
std::optional<QByteArray> open(const QByteArray &key, const QByteArray &payloadBase64);

} // namespace ConfigCipher
