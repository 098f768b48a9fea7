#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// AES-256-GCM sealing of the credential entries. A sealed value is nonce (12 bytes) | ciphertext |
// tag (16 bytes); every seal draws a fresh random nonce. The associated data binds a value to the
// name it is stored under, so a sealed entry copied under another key does not open.
namespace VaultCipher {

constexpr qsizetype keySize = 32;
constexpr qsizetype nonceSize = 12;
constexpr qsizetype tagSize = 16;

// Cryptographically random bytes; empty when the random source fails.
QByteArray randomBytes(qsizetype count);

// Empty when the key has the wrong size or the cipher fails.
QByteArray seal(const QByteArray &key, QByteArrayView plain, QByteArrayView associatedData);
// nullopt when the key is wrong, the data was changed or is too short.
std::optional<QByteArray> open(const QByteArray &key, QByteArrayView sealed, QByteArrayView associatedData);

} // namespace VaultCipher
