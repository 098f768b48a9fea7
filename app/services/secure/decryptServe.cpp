/*
 * Decodes Base64 text, splits the bytes into nonce, ciphertext and tag, and decrypts them with
 * OpenSSL's EVP interface. The overload without a key fetches the configured one and passes it to
 * the other, which does the work. A failing step leaves through fail(), which fills the optional
 * error text and returns nullopt, so no partial plaintext gets out.
 */
#include "services/secure/decryptServe.h"

#include "services/settings/deploymentSettings.h"

#include <QStringDecoder>

#include <openssl/evp.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool isBase64Character(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
           c == u'/';
}

std::optional<QString> fail(QString *error, const QString &reason) {
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

// "TQ==" has padding 2 and decodes to the single byte 0x4D. An "=" further in, as in "A=BC", is
// not counted as padding and fails the alphabet test. Empty text passes and gives zero bytes.
std::optional<QByteArray> DecryptServe::decodeBase64Strict(const QString &text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (text.endsWith(u"=="_s))
        padding = 2;
    else if (text.endsWith(u'='))
        padding = 1;
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        if (!isBase64Character(text.at(i).unicode()))
            return std::nullopt;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> DecryptServe::decryptAES(const QString &text, QString *error) {
    const QString key = DeploymentSettings::configKey();
    if (key.isEmpty())
        return fail(error, u"没有可用的配置密钥 (configKey)"_s);
    return decryptAES(text, key.toUtf8(), error);
}

std::optional<QString> DecryptServe::decryptAES(const QString &text, const QByteArray &key, QString *error) {
    // OpenSSL reads 32 bytes from the key pointer whatever the array holds, so a shorter key must
    // stop here.
    if (key.size() != 32)
        return fail(error, u"配置密钥必须是 32 字节"_s);
    const std::optional<QByteArray> bytes = decodeBase64Strict(text);
    if (!bytes)
        return fail(error, u"密文不是有效的 Base64"_s);
    if (bytes->size() < nonceBytes + tagBytes)
        return fail(error, u"密文长度不足 28 字节"_s);

    // 33 bytes split into nonce 0–11, ciphertext 12–16 and tag 17–32; exactly 28 leave a
    // ciphertext of length 0.
    const qsizetype cipherLength = bytes->size() - nonceBytes - tagBytes;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes->constData());
    QByteArray tag = bytes->right(tagBytes);
    // One spare byte so an empty ciphertext still has a valid output pointer.
    QByteArray plaintext(cipherLength + 1, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    int length = 0;
    int finalLength = 0;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // The order matters: the cipher must be set before its nonce length, and the length before key
    // and nonce go in. The tag has to be in place before the final call, which compares it; until
    // that returns 1 the bytes in out are unverified. A failed allocation or setup step gives the
    // same error text as a wrong tag.
    const bool ok =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), data) == 1 &&
        EVP_DecryptUpdate(context.get(), out, &length, data + nonceBytes, int(cipherLength)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) == 1;
    if (!ok)
        return fail(error, u"密文校验失败 (认证标签不匹配)"_s);
    plaintext.truncate(length + finalLength);

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return QString(decoder.decode(plaintext));
}
