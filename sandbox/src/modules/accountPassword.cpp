/*
 * Turns a password into a storable text and checks a password against such a text. Both directions
 * run through derive(): hash() feeds it a fresh salt, while verify() feeds it the salt and
 * iteration count read back from the stored text, so texts made with different counts stay
 * checkable. Failures in the helpers travel upwards as empty values.
 */
#include "accountPassword.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int saltSize = 16;
constexpr int hashSize = 32;

QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), size) != 1)
        return {};
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations) {
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(hashSize, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), hashSize,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}
} // namespace

QString AccountPassword::hash(const QString &password, int iterations) {
    const QByteArray salt = randomBytes(saltSize);
    if (salt.isEmpty())
        return {};
    const QByteArray derived = derive(password, salt, iterations);
    if (derived.isEmpty())
        return {};
    return u"pbkdf2-sha256$"_s + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) +
           u'$' + QString::fromLatin1(derived.toBase64());
}

bool AccountPassword::verify(const QString &password, const QString &stored) {
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != u"pbkdf2-sha256")
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // hash() does not apply these limits, so a text made with 500 iterations would be refused
    // here, while 1000 itself passes.
    if (!ok || iterations < 1000 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // fromBase64() skips characters it does not know, so the decoded length is what exposes a
    // damaged field.
    if (salt.size() != saltSize || expected.size() != hashSize)
        return false;
    const QByteArray derived = derive(password, salt, iterations);
    // The size test comes first because a failed derive() returns an empty array, and the
    // comparison reads 32 bytes.
    return derived.size() == hashSize &&
           CRYPTO_memcmp(derived.constData(), expected.constData(), hashSize) == 0;
}

void AccountPassword::verifyNothing(const QString &password) {
    // Nobody knows this password: it is random and never leaves this function.
    static const QString unmatchable = hash(QString::fromLatin1(randomBytes(saltSize).toBase64()));
    verify(password, unmatchable);
}
