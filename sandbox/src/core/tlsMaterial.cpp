/*
 * Creates and renews a P-256 certificate authority and a loopback server certificate as PEM files,
 * building them with OpenSSL and loading them into Qt's TLS configuration. ensure() settles the CA
 * first and the server certificate second, because the latter is signed with the CA key read back
 * from disk. The steps hand their results on through the files in the data folder, so
 * serverConfiguration() needs a successful ensure() before it. A failing creation step leaves its
 * reason in m_error.
 */
#include "tlsMaterial.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Whoever trusts this CA (the client trusts it through its settings) trusts it for loopback
// only: even a stolen CA key cannot vouch for a real host.
constexpr const char *caNameConstraints = "critical,permitted;DNS:localhost,permitted;IP:127.0.0.0/255.0.0.0,"
                                          "permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

KeyPtr generateKey() {
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Parses value in OpenSSL's configuration syntax and appends the result. The context carries both
// certificates because "hash" is computed from the subject's public key and "keyid:always" is
// copied from the issuer's key identifier, so the key must be set, and the issuer complete, before
// this is called.
bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext() stores a copy, so the local extension is freed whether or not adding it
    // succeeded.
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// Issuer name and serial together identify a certificate, and the CA name stays the same when
// files are re-issued, so a random serial keeps old and new ones apart.
bool setRandomSerial(X509 *certificate) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return false;
    // Clearing the top bit leaves 127 random bits, which DER encodes in at most 16 bytes without
    // an extra leading zero.
    bytes[0] &= 0x7f; // positive
    BIGNUM *number = BN_bin2bn(bytes, sizeof bytes, nullptr);
    // The number is written into the certificate's own serial field, so the returned pointer needs
    // no freeing; BN_free() accepts null if the conversion failed.
    const bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    return ok;
}

// Returns an unsigned certificate without an issuer. The caller sets the issuer name, adds the
// extensions and signs last, since the signature covers everything before it.
CertPtr newCertificate(EVP_PKEY *key, const char *commonName, long validDays) {
    CertPtr certificate(X509_new(), &X509_free);
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 || !setRandomSerial(certificate.get()))
        return CertPtr(nullptr, &X509_free);
    // Starting an hour in the past lets a peer whose clock runs a little behind accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    // The longest validity used here, 3650 days, is 315360000 seconds and fits even a 32-bit long.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validDays * 24 * 3600);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Tarnwick Sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    X509_set_pubkey(certificate.get(), key);
    return certificate;
}

// Writes the data under a temporary name and moves it into place afterwards, so a failed write
// leaves the previous file alone.
bool writeFile(const QString &path, const QByteArray &data, bool secret) {
    QFile file(path + u".tmp");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Permissions are narrowed while the file is still empty, before any key text goes in; the
    // rename keeps them.
    if (secret)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // write() may only fill Qt's buffer, so flush() is what brings out an error such as a full
    // disk before the old file is removed.
    if (file.write(data) != data.size() || !file.flush())
        return false;
    file.close();
    // QFile::rename() refuses to overwrite, so the old file has to go first.
    QFile::remove(path);
    return QFile::rename(path + u".tmp", path);
}

// No cipher and no passphrase are given, so the PEM is unencrypted and readKey() can load it
// without asking for one.
QByteArray keyPem(EVP_PKEY *key) {
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    // data will point into memory owned by the BIO; the QByteArray copies it before the BIO is
    // freed.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QByteArray certificatePem(X509 *certificate) {
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), certificate);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

// Null means either that the file could not be opened or that it holds no readable key; callers
// treat both alike.
KeyPtr readKey(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KeyPtr(nullptr, &EVP_PKEY_free);
    const QByteArray pem = file.readAll();
    // The BIO reads directly from pem without copying, so pem must stay alive and unchanged until
    // parsing is done.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
}

CertPtr readCertificate(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CertPtr(nullptr, &X509_free);
    const QByteArray pem = file.readAll();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
}

} // namespace

TlsMaterial::TlsMaterial(QString dataDir)
    : m_dir(std::move(dataDir)) {}

QString TlsMaterial::caPath() const {
    return QDir(m_dir).filePath(QStringLiteral("ca.pem"));
}

bool TlsMaterial::ensure() {
    const QDir dir(m_dir);
    // A CA from before name constraints could vouch for any host; it is replaced together with
    // its server certificate, under the same file names, so client.ini keeps pointing at it.
    if (!QFile::exists(caPath()) || !QFile::exists(dir.filePath(QStringLiteral("ca-key.pem"))) ||
        !caConstrained()) {
        if (!createCa())
            return false;
        // Without server.pem the check below fails, which forces a certificate signed by the new
        // CA.
        QFile::remove(dir.filePath(QStringLiteral("server.pem")));
    }
    if (!serverCertificateUsable() && !createServerCertificate())
        return false;
    return true;
}

// The failure returns use the comma operator: the message is stored in m_error first, then false
// is returned.
bool TlsMaterial::createCa() {
    KeyPtr key = generateKey();
    if (!key)
        return m_error = QStringLiteral("cannot generate the CA key"), false;
    CertPtr certificate = newCertificate(key.get(), "Tarnwick Sandbox Local CA", 3650);
    if (!certificate)
        return m_error = QStringLiteral("cannot create the CA certificate"), false;
    // Issuer and subject are the same name because this certificate is signed with its own key.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    // pathlen:0 lets this CA sign server certificates but no further CAs. The chain stops at the
    // first failure, and X509_sign() comes last because an extension added later would invalidate
    // the signature; it returns 0 on failure.
    if (!addExtension(certificate.get(), certificate.get(), NID_basic_constraints,
                      "critical,CA:TRUE,pathlen:0") ||
        !addExtension(certificate.get(), certificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(certificate.get(), certificate.get(), NID_name_constraints, caNameConstraints) ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) == 0)
        return m_error = QStringLiteral("cannot sign the CA certificate"), false;
    const QDir dir(m_dir);
    if (!writeFile(dir.filePath(QStringLiteral("ca-key.pem")), keyPem(key.get()), true) ||
        !writeFile(caPath(), certificatePem(certificate.get()), false))
        return m_error = QStringLiteral("cannot write the CA files into %1").arg(m_dir), false;
    return true;
}

bool TlsMaterial::createServerCertificate() {
    const QDir dir(m_dir);
    KeyPtr caKey = readKey(dir.filePath(QStringLiteral("ca-key.pem")));
    CertPtr ca = readCertificate(caPath());
    if (!caKey || !ca)
        return m_error = QStringLiteral("cannot read the CA files in %1").arg(m_dir), false;
    KeyPtr key = generateKey();
    // With 397 days here and the seven-day margin in serverCertificateUsable(), a start later than
    // day 390 issues a new certificate.
    CertPtr certificate = newCertificate(key.get(), "127.0.0.1", 397);
    if (!key || !certificate)
        return m_error = QStringLiteral("cannot create the server certificate"), false;
    // Clients find the issuer by name, so this must equal the CA's subject exactly.
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(ca.get()));
    // The alternative names are what TLS clients compare with the host, and
    // serverCertificateUsable() looks for the same two. The authority key identifier relies on the
    // subject key identifier that createCa() put into the CA.
    if (!addExtension(certificate.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(certificate.get(), ca.get(), NID_key_usage,
                      "critical,digitalSignature,keyEncipherment") ||
        !addExtension(certificate.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !addExtension(certificate.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        !addExtension(certificate.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        !addExtension(certificate.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(certificate.get(), caKey.get(), EVP_sha256()) == 0)
        return m_error = QStringLiteral("cannot sign the server certificate"), false;
    if (!writeFile(dir.filePath(QStringLiteral("server-key.pem")), keyPem(key.get()), true) ||
        !writeFile(dir.filePath(QStringLiteral("server.pem")), certificatePem(certificate.get()), false))
        return m_error = QStringLiteral("cannot write the server certificate into %1").arg(m_dir), false;
    return true;
}

// Tests that the constraint exists and is critical, not which names it permits, so editing
// caNameConstraints alone does not replace a CA already on disk.
bool TlsMaterial::caConstrained() const {
    CertPtr ca = readCertificate(caPath());
    if (!ca)
        return false;
    const int index = X509_get_ext_by_NID(ca.get(), NID_name_constraints, -1);
    return index >= 0 && X509_EXTENSION_get_critical(X509_get_ext(ca.get(), index)) == 1;
}

bool TlsMaterial::serverCertificateUsable() const {
    const QDir dir(m_dir);
    // fromPath() gives an empty list for a missing or unreadable file, so the size test below
    // covers both.
    const QList<QSslCertificate> server =
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")));
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(caPath());
    QFile keyFile(dir.filePath(QStringLiteral("server-key.pem")));
    if (server.size() != 1 || ca.size() != 1 || !keyFile.open(QIODevice::ReadOnly))
        return false;
    if (QSslKey(keyFile.readAll(), QSsl::Ec).isNull())
        return false;
    if (server.first().expiryDate() < QDateTime::currentDateTimeUtc().addDays(7))
        return false;
    // Signed by the CA in this folder (the CA may have been replaced by hand).
    CertPtr serverX509 = readCertificate(dir.filePath(QStringLiteral("server.pem")));
    CertPtr caX509 = readCertificate(caPath());
    // X509_verify() checks the signature against the CA's public key and nothing else; expiry and
    // names have tests of their own.
    if (!serverX509 || !caX509 || X509_verify(serverX509.get(), X509_get0_pubkey(caX509.get())) != 1)
        return false;
    const auto names = server.first().subjectAlternativeNames();
    return names.values(QSsl::IpAddressEntry).contains(u"127.0.0.1"_s) &&
           names.values(QSsl::DnsEntry).contains(u"localhost"_s);
}

QSslConfiguration TlsMaterial::serverConfiguration() const {
    const QDir dir(m_dir);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // value(0) yields a null certificate instead of failing when the list is empty.
    configuration.setLocalCertificate(
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem"))).value(0));
    QFile keyFile(dir.filePath(QStringLiteral("server-key.pem")));
    if (keyFile.open(QIODevice::ReadOnly))
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // The server does not ask clients for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}
