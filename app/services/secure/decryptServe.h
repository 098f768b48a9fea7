#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Opens the service's encrypted payloads: standard Base64 of a 12-byte nonce, the AES-256-GCM
// ciphertext and its 16-byte tag, no associated data.
class DecryptServe {
public:
    static constexpr int nonceBytes = 12;
    static constexpr int tagBytes = 16;

    // Decrypts `text` with the deployment's configKey. nullopt on failure, with the reason in
    // `error` (bad Base64, fewer than 28 bytes, tag mismatch, no usable key). Malformed UTF-8
    // in the plaintext becomes U+FFFD.
    static std::optional<QString> decryptAES(const QString &text, QString *error = nullptr);
    // The same with an explicit 32-byte key.
    static std::optional<QString> decryptAES(const QString &text, const QByteArray &key,
                                             QString *error = nullptr);

    // Strict standard Base64: alphabet A–Z a–z 0–9 + /, length a multiple of four, "=" only as
    // the final one or two characters. No whitespace, no URL-safe alphabet.
    static std::optional<QByteArray> decodeBase64Strict(const QString &text);
};
