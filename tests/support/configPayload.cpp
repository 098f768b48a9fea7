/*
 * Encrypts a plaintext with AES-256-GCM through OpenSSL's EVP interface and packs nonce,
 * ciphertext and tag into one byte array. A 5-byte plaintext with a 12-byte nonce gives 12 + 5 +
 * 16 = 33 bytes.
 */
#include "configPayload.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <memory>

// The key must be 32 bytes long, as the cipher reads that many from the pointer. A given nonce is
// used as it is, which makes the output repeatable.
QByteArray ConfigPayload::sealRaw(const QByteArray &key, const QByteArray &plaintext,
                                  const QByteArray &givenNonce) {
    QByteArray nonce = givenNonce;
    if (nonce.isEmpty()) {
        nonce.resize(12);
        for (char &byte : nonce)
            byte = char(QRandomGenerator::global()->bounded(256));
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    QByteArray ciphertext(plaintext.size() + 16, Qt::Uninitialized);
    QByteArray tag(16, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    // The nonce length has to be set after the cipher is chosen and before the nonce is passed in.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr);
    EVP_EncryptInit_ex(context.get(), nullptr, nullptr,
                       reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(nonce.constData()));
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(ciphertext.data()), &length,
                      reinterpret_cast<const unsigned char *>(plaintext.constData()), int(plaintext.size()));
    EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(ciphertext.data()) + length,
                        &finalLength);
    // The tag exists once the final step has run, so it cannot be fetched earlier.
    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    ciphertext.truncate(length + finalLength);
    return QByteArray(nonce).append(ciphertext).append(tag);
}
