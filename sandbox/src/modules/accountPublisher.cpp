/*
 * Keeps one Ed25519 signing key on disk, signs byte arrays with it and builds small installer
 * scripts. open() has load() read the private key, or generate and save one, and then writes the
 * public key file from whichever key is held. Until a key is held, publicKeyPem() and sign()
 * return empty arrays. The static installer functions use neither key nor disk, so their output
 * has to be passed to sign() separately.
 */
#include "accountPublisher.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace Qt::StringLiterals;

// Owns the OpenSSL key and frees it once. Defining it here keeps OpenSSL types out of the header.
struct AccountPublisher::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {
// Copies the text out, because the buffer belongs to the BIO and disappears when the caller frees
// it.
QByteArray bioText(BIO *bio) {
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}
} // namespace

AccountPublisher::AccountPublisher(QString dataDir)
    : m_dataDir(std::move(dataDir)) {}

// Defaulted here rather than in the header because unique_ptr can only delete Key where its
// definition is known.
AccountPublisher::~AccountPublisher() = default;

QString AccountPublisher::publicKeyPath() const {
    return m_dataDir + u"/publisher/installer-publisher-public.pem"_s;
}

bool AccountPublisher::open(QString *error) {
    if (!load(error))
        return false;
    const QByteArray pem = publicKeyPem();
    QSaveFile file(publicKeyPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(pem) != pem.size() || !file.commit()) {
        if (error)
            *error = u"cannot write "_s + publicKeyPath();
        return false;
    }
    return true;
}

bool AccountPublisher::load(QString *error) {
    const QString folder = m_dataDir + u"/publisher"_s;
    const QString path = folder + u"/installer-signing-ed25519.pem"_s;
    // Stays local until every step has worked, so a failed load frees the key and leaves m_key as
    // it was.
    auto key = std::make_unique<Key>();

    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray pem = existing.readAll();
        BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        key->pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        // A file that opens but holds no Ed25519 private key ends the load instead of being
        // replaced, since a new key would not match signatures made earlier.
        if (!key->pkey || EVP_PKEY_get_base_id(key->pkey) != EVP_PKEY_ED25519) {
            if (error)
                *error = u"publisher key unreadable: "_s + path;
            return false;
        }
        m_key = std::move(key);
        return true;
    }

    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    const bool generated =
        context && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key->pkey) == 1;
    EVP_PKEY_CTX_free(context);
    if (!generated || !QDir().mkpath(folder)) {
        if (error)
            *error = u"cannot create the publisher key in "_s + folder;
        return false;
    }
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key->pkey, nullptr, nullptr, 0, nullptr, nullptr);
    const QByteArray pem = bioText(bio);
    BIO_free(bio);
    QSaveFile file(path);
    // Permissions are narrowed before the key is written, so its bytes never sit in a more widely
    // readable file. QSaveFile puts the file at its final path only on commit().
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(pem) != pem.size() || !file.commit()) {
        if (error)
            *error = u"cannot write the publisher key to "_s + path;
        return false;
    }
    m_key = std::move(key);
    return true;
}

QByteArray AccountPublisher::publicKeyPem() const {
    if (!m_key)
        return {};
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, m_key->pkey);
    const QByteArray pem = bioText(bio);
    BIO_free(bio);
    return pem;
}

QByteArray AccountPublisher::sign(const QByteArray &data) const {
    if (!m_key)
        return {};
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so the digest argument is null and the data must be signed in a
    // single call.
    const bool signedOk =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pkey) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(context);
    return signedOk && size == 64 ? signature : QByteArray();
}

QByteArray AccountPublisher::installer(const QString &platform, const QString &version) {
    if (platform == u"windows")
        return "@echo off\r\necho Tarnwick " + version.toUtf8() +
               " sandbox installer: nothing to install.\r\n"
               "exit /b 0\r\n";
    return "#!/bin/sh\n"
           "# Tarnwick sandbox installer: stands in for a real installer and changes nothing.\n"
           "echo \"Tarnwick " +
           version.toUtf8() +
           " sandbox installer: nothing to install.\"\n"
           "exit 0\n";
}

QString AccountPublisher::installerFileName(const QString &platform, const QString &version) {
    if (platform == u"windows")
        return u"tarnwick-setup-"_s + version + u".cmd"_s;
    // Has to branch as installer() does, so that name and content agree: version 1.2.0 gives
    // tarnwick-setup-1.2.0.cmd for windows and tarnwick-setup-1.2.0.sh for any other platform.
    return u"tarnwick-setup-"_s + version + u".sh"_s;
}

QByteArray AccountPublisher::tampered(const QByteArray &installer) {
    QByteArray changed = installer;
    // The extra line goes before the final exit command, otherwise the script would end without
    // running it. Input without "exit" gets the line at its end.
    const qsizetype lastLine = changed.lastIndexOf("exit");
    changed.insert(lastLine < 0 ? changed.size() : lastLine, "echo \"tampered installer ran\"\n");
    return changed;
}
