/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL's EVP interface. seal() draws a
 * nonce from randomBytes() and lays out nonce, ciphertext and tag in one buffer; open() cuts that
 * buffer apart by the same fixed sizes and releases the plaintext once the tag has verified. Both
 * follow one order: cipher, nonce length, key and nonce, associated data, payload, final step. No
 * state is shared between calls.
 */
#include "services/storage/vaultCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter frees the context on each early return; the result holds null when allocation fails,
// so callers test it.
CipherContext newContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char *bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char *>(view.data());
}
} // namespace

QByteArray VaultCipher::randomBytes(qsizetype count) {
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        return {};
    return out;
}

QByteArray VaultCipher::seal(const QByteArray &key, QByteArrayView plain, QByteArrayView associatedData) {
    if (key.size() != keySize)
        return {};
    // A fresh nonce per call matters because GCM loses its protection when one key and nonce pair
    // is used twice.
    const QByteArray nonce = randomBytes(nonceSize);
    CipherContext context = newContext();
    if (nonce.isEmpty() || !context)
        return {};
    // Sized once for all three parts: 5 plain bytes give 12 + 5 + 16 = 33, with ciphertext at
    // offset 12 and the tag at 17.
    QByteArray out(nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    auto *outBytes = reinterpret_cast<unsigned char *>(out.data());
    std::copy(nonce.cbegin(), nonce.cend(), out.begin());
    int length = 0;
    // The cipher is chosen first without key or nonce, so that the nonce length is set before the
    // nonce is read.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return {};
    // A null output buffer marks the input as associated data: authenticated, not written out. It
    // must precede the payload.
    if (!associatedData.isEmpty() && EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                                                       int(associatedData.size())) != 1)
        return {};
    if (EVP_EncryptUpdate(context.get(), outBytes + nonceSize, &length, bytes(plain), int(plain.size())) != 1)
        return {};
    int finalLength = 0;
    if (EVP_EncryptFinal_ex(context.get(), outBytes + nonceSize + length, &finalLength) != 1)
        return {};
    // The tag exists only after the final step.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize),
                            outBytes + nonceSize + plain.size()) != 1)
        return {};
    return out;
}

std::optional<QByteArray> VaultCipher::open(const QByteArray &key, QByteArrayView sealed,
                                            QByteArrayView associatedData) {
    // Anything under 28 bytes cannot hold nonce and tag; exactly 28 is a sealed empty value.
    if (key.size() != keySize || sealed.size() < nonceSize + tagSize)
        return std::nullopt;
    const QByteArrayView nonce = sealed.first(nonceSize);
    const QByteArrayView cipherText = sealed.sliced(nonceSize, sealed.size() - nonceSize - tagSize);
    // Copied because the control call below takes a non-const pointer.
    QByteArray tag = sealed.last(tagSize).toByteArray();
    CipherContext context = newContext();
    if (!context)
        return std::nullopt;
    QByteArray plain(cipherText.size(), Qt::Uninitialized);
    int length = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;
    if (!associatedData.isEmpty() && EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                                                       int(associatedData.size())) != 1)
        return std::nullopt;
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plain.data()), &length,
                          bytes(cipherText), int(cipherText.size())) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) != 1)
        return std::nullopt;
    int finalLength = 0;
    // The final step compares the tag. Until it succeeds, the bytes in plain are unverified and
    // must not leave this function.
    if (EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(plain.data()) + length,
                            &finalLength) != 1)
        return std::nullopt;
    return plain;
}
