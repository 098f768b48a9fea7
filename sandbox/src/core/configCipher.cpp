/*
 * Encrypts and authenticates a byte payload with OpenSSL's AES-256-GCM and turns it back. seal
 * joins the nonce, ciphertext and tag into one Base64 text, and open cuts that text apart by the
 * same two lengths, so a change to either length makes existing payloads unreadable. Both report
 * failure as an empty optional without saying which step failed.
 */
#include "configCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
constexpr int nonceBytes = 12;
constexpr int tagBytes = 16;
} // namespace

std::optional<QByteArray> ConfigCipher::seal(const QByteArray &key, const QByteArray &plaintext) {
    if (key.size() != 32)
        return std::nullopt;
    // Reusing a nonce under one key breaks GCM, so a failing random generator ends the call rather
    // than leaving uninitialized bytes in use.
    QByteArray nonce(nonceBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), nonceBytes) != 1)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM adds no padding, so the ciphertext is as long as the plaintext: 100 bytes become 12 +
    // 100 + 16 = 128, or 172 Base64 characters.
    QByteArray ciphertext(plaintext.size(), Qt::Uninitialized);
    QByteArray tag(tagBytes, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *nonceData = reinterpret_cast<const unsigned char *>(nonce.constData());
    // The nonce length must be set before the key and nonce go in, hence the two init calls. The
    // tag exists only after the final step.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, keyBytes, nonceData) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(ciphertext.data()), &length,
                          reinterpret_cast<const unsigned char *>(plaintext.constData()),
                          int(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(ciphertext.data()) + length,
                            &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagBytes, tag.data()) != 1)
        return std::nullopt;
    ciphertext.truncate(length + finalLength);
    return QByteArray(nonce + ciphertext + tag).toBase64();
}

std::optional<QByteArray> ConfigCipher::open(const QByteArray &key, const QByteArray &payloadBase64) {
    const auto decoded =
        QByteArray::fromBase64Encoding(payloadBase64, QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes, the nonce and tag of an empty plaintext, is the shortest payload accepted.
    if (!decoded || key.size() != 32 || decoded.decoded.size() < nonceBytes + tagBytes)
        return std::nullopt;
    const QByteArray &bytes = decoded.decoded;
    const QByteArray ciphertext = bytes.mid(nonceBytes, bytes.size() - nonceBytes - tagBytes);
    QByteArray tag = bytes.right(tagBytes);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The final step compares the tag, so the tag must be set before it. Until that check passes
    // the decrypted bytes are unverified, and a mismatch (a wrong key or a changed payload)
    // returns none of them.
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(bytes.constData())) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plaintext.data()), &length,
                          reinterpret_cast<const unsigned char *>(ciphertext.constData()),
                          int(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(plaintext.data()) + length,
                            &finalLength) != 1)
        return std::nullopt;
    plaintext.truncate(length + finalLength);
    return plaintext;
}
