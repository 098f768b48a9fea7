/*
 * Computes and verifies the salted MD5 signature of a request. The digest covers the header's
 * digits exactly as received, not a reparsed number, so a leading zero changes it.
 */
#include "signature.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

QString Signature::sign(const QString &salt, const QByteArray &timeDigits) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(salt.toUtf8() + timeDigits), QCryptographicHash::Md5).toHex());
}

std::optional<ApiError> Signature::check(const HttpRequest &request, const QString &salt, qint64 nowMs) {
    const QByteArray time = request.header("verify-time");
    // Fifteen digits at most keep toLongLong() and the subtraction below from overflowing. A
    // difference of 300000 ms still passes, 300001 does not.
    const bool digitsOnly =
        !time.isEmpty() && time.size() <= 15 &&
        std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly || std::llabs(time.toLongLong() - nowMs) > windowMs)
        return ApiError{ApiError::ErrorCode::badTime, u"请求时间无效，请校准本机时间后重试"_s};
    const QByteArray signature = request.header("verify-encrypt");
    if (signature.isEmpty() || QString::fromLatin1(signature) != sign(salt, time))
        return ApiError{ApiError::ErrorCode::badSignature, u"请求签名校验失败"_s};
    return std::nullopt;
}

bool Signature::constantTimeEquals(QByteArrayView given, QByteArrayView expected) {
    // Unequal lengths start at 1, and the loop only ORs bits in, so the result can't fall back to
    // 0.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < qMin(given.size(), expected.size()); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}
