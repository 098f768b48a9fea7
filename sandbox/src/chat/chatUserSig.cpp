/*
 * Signs and checks text tokens that tie an app id, a user and an expiry time to one key. issue()
 * encodes the three fields and appends their MAC; check() recomputes that MAC over the received
 * payload before it decodes a single field.
 */
#include "chatUserSig.h"

#include "core/signature.h"

#include <QMessageAuthenticationCode>
#include <QStringList>

QByteArray ChatUserSig::mac(const QByteArray &payload) const {
    return QMessageAuthenticationCode::hash(payload, m_key, QCryptographicHash::Sha256).toHex();
}

QString ChatUserSig::issue(qint64 appId, const QString &userId, qint64 expirySeconds) const {
    // userId must hold no colon, because check() expects exactly three parts.
    const QByteArray payload =
        (QString::number(appId) + u':' + userId + u':' + QString::number(expirySeconds))
            .toUtf8()
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(payload + '.' + mac(payload));
}

ChatUserSig::Check ChatUserSig::check(const QString &sig, qint64 appId, const QString &userId,
                                      qint64 nowSeconds, qint64 *expirySeconds) const {
    const QByteArray text = sig.toLatin1();
    // Base64url text contains no dot, so the first one ends the payload.
    const qsizetype dot = text.indexOf('.');
    if (sig.size() > 512 || dot <= 0)
        return Check::invalid;
    const QByteArray payload = text.left(dot);
    const QByteArray given = text.mid(dot + 1);
    const QByteArray expected = mac(payload);
    if (!Signature::constantTimeEquals(given, expected))
        return Check::invalid;
    const QStringList parts =
        QString::fromUtf8(QByteArray::fromBase64(payload, QByteArray::Base64UrlEncoding)).split(u':');
    bool expiryOk = false;
    // value(2) gives an empty string for a short list, so parsing may come before the size check.
    const qint64 expiry = parts.value(2).toLongLong(&expiryOk);
    if (parts.size() != 3 || parts[0] != QString::number(appId) || parts[1] != userId || !expiryOk)
        return Check::invalid;
    if (expirySeconds)
        *expirySeconds = expiry;
    // An expiry of 100 checked at second 100 is already expired.
    return expiry <= nowSeconds ? Check::expired : Check::valid;
}
