#include "models/common/replyEnvelope.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
std::optional<qint64> integer(const QJsonValue &value, qint64 low, qint64 high) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < double(low) ||
        number > double(high))
        return std::nullopt;
    return qint64(number);
}
} // namespace

std::optional<ReplyEnvelope> ReplyEnvelope::fromJson(const QJsonObject &json) {
    const std::optional<qint64> code =
        integer(json.value(u"code"_s), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    const std::optional<qint64> time = integer(json.value(u"time"_s), -(1LL << 53), 1LL << 53);
    const QJsonValue message = json.value(u"message"_s);
    const QJsonValue token = json.value(u"token"_s);
    if (!code || !time || !message.isString() || !token.isString())
        return std::nullopt;
    return ReplyEnvelope{int(*code), json.value(u"data"_s), json.value(u"exdata"_s), message.toString(),
                         *time,      token.toString()};
}

QJsonObject ReplyEnvelope::toJson() const {
    return {{u"code"_s, code},       {u"data"_s, data}, {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, message}, {u"time"_s, time}, {u"token"_s, token}};
}
