/*
 * Checks an installer against its detached Ed25519 signature with OpenSSL and derives the address
 * of that signature. verify tests the cheap conditions first, then parses the key, then checks the
 * signature; each early exit stores a reason and returns false.
 */
#include "services/versionControl/installerSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// These deleters let unique_ptr release the OpenSSL objects on every return path of verify.
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

void setError(QString *error, const QString &text) {
    if (error)
        *error = text;
}
} // namespace

bool InstallerSignature::verify(const QByteArray &installer, const QByteArray &signature,
                                const QByteArray &publicKeyPem, QString *error) {
    if (publicKeyPem.trimmed().isEmpty()) {
        setError(error, u"未配置安装包发布者公钥"_s);
        return false;
    }
    if (signature.size() != signatureSize) {
        setError(error, u"安装包签名长度错误"_s);
        return false;
    }
    // The BIO reads the PEM text in place without copying it, so the key bytes must stay alive
    // while it is in use.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, KeyFree> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr)
                                               : nullptr);
    // The PEM reader accepts other kinds of public key too, so the type is checked separately.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        setError(error, u"安装包发布者公钥无效"_s);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so no digest is named and the whole message is passed at once.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        setError(error, u"无法校验安装包签名"_s);
        return false;
    }
    const int result = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        size_t(signature.size()), reinterpret_cast<const unsigned char *>(installer.constData()),
        size_t(installer.size()));
    // OpenSSL answers 1 for a match, 0 for a mismatch and may give a negative value for other
    // errors, so anything but 1 is refused.
    if (result != 1) {
        setError(error, u"安装包签名校验失败"_s);
        return false;
    }
    return true;
}

QUrl InstallerSignature::signatureUrl(const QUrl &installerUrl) {
    QUrl url = installerUrl;
    // Only the path grows and a query stays behind it: "/a/setup.exe?x=1" becomes
    // "/a/setup.exe.sig?x=1".
    url.setPath(installerUrl.path(QUrl::FullyEncoded) + u".sig"_s, QUrl::TolerantMode);
    return url;
}
