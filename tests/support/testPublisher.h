/*
 * Makes an Ed25519 key pair in memory with OpenSSL, so a test can sign data and hand the matching
 * public key to the code that verifies it. The key lives as long as the object.
 */
#pragma once

#include <QByteArray>

#include <openssl/evp.h>
#include <openssl/pem.h>

// A throw-away Ed25519 publisher key: its public PEM and a signing function.
class TestPublisher {
public:
    TestPublisher() {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~TestPublisher() { EVP_PKEY_free(m_key); }

    QByteArray publicPem() const { return publicPemOf(m_key); }
    // The public half of any key as PEM text.
    static QByteArray publicPemOf(EVP_PKEY *key) {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // `data` points into the BIO's own memory, so the bytes are copied before BIO_free.
        QByteArray pem(data, size);
        BIO_free(bio);
        return pem;
    }

    QByteArray sign(const QByteArray &message) const {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        // The digest stays null because Ed25519 does its own hashing; it also signs in one call,
        // with no update steps.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        size_t size = 64;
        QByteArray signature(64, '\0');
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY *m_key = nullptr;
};
