/*
 * Reads typed members out of one JSON object and remembers the first that did not fit. Each getter
 * returns a plain default such as 0 or an empty text after a failure, so the values mean something
 * only once ok() has been checked. The number rules live in JsonNumbers and can be used without a
 * reader.
 */
#include "models/order/jsonFields.h"

#include <cmath>
#include <limits>

namespace {
// Up to this magnitude a double holds each integer exactly; beyond it, neighbouring integers start
// to share one double.
constexpr double kLargestExact = 9007199254740992.0; // 2^53
}

std::optional<qint64> JsonNumbers::integral(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 3.0 passes and gives 3, while 3.5 is refused. The range check also keeps the conversion to
    // qint64 below well defined.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > kLargestExact)
        return std::nullopt;
    return qint64(number);
}

// " 12.50 " gives 12.5, and "abc" or "inf" gives 0.0. A result of 0.0 therefore does not tell a
// real zero from unreadable text.
double JsonNumbers::parseDecimalText(const QString &text) {
    bool parsed = false;
    const double number = text.trimmed().toDouble(&parsed);
    return parsed && std::isfinite(number) ? number : 0.0;
}

void JsonFields::fail(const QString &key) {
    // Later failures leave the first key in place. ok() tests the same null state.
    if (m_failedKey.isNull())
        m_failedKey = key;
}

qint64 JsonFields::integer(const QString &key) {
    if (const auto number = JsonNumbers::integral(m_object.value(key)))
        return *number;
    fail(key);
    return 0;
}

int JsonFields::int32(const QString &key) {
    // After a failure integer() returns 0, which passes the range check, so the key is not
    // reported twice. A value such as 3000000000 is a valid integer but fails here.
    const qint64 number = integer(key);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        fail(key);
        return 0;
    }
    return int(number);
}

QString JsonFields::text(const QString &key) {
    const QJsonValue value = m_object.value(key);
    if (value.isString())
        return value.toString();
    fail(key);
    return {};
}

bool JsonFields::boolean(const QString &key) {
    const QJsonValue value = m_object.value(key);
    if (value.isBool())
        return value.toBool();
    fail(key);
    return false;
}

// A string never fails the reader, even when it holds no number; a missing member, null or a
// boolean does.
double JsonFields::decimalText(const QString &key) {
    const QJsonValue value = m_object.value(key);
    if (value.isString())
        return JsonNumbers::parseDecimalText(value.toString());
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return value.toDouble();
    fail(key);
    return 0.0;
}

QJsonObject JsonFields::object(const QString &key) {
    const QJsonValue value = m_object.value(key);
    if (value.isObject())
        return value.toObject();
    fail(key);
    return {};
}

QJsonArray JsonFields::array(const QString &key) {
    const QJsonValue value = m_object.value(key);
    if (value.isArray())
        return value.toArray();
    fail(key);
    return {};
}

std::optional<qint64> JsonFields::optionalInteger(const QString &key) {
    // A missing key reads as undefined, which is distinct from an explicit null; both count as not
    // given.
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (const auto number = JsonNumbers::integral(value))
        return number;
    fail(key);
    return std::nullopt;
}

std::optional<QJsonObject> JsonFields::optionalObject(const QString &key) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isObject())
        return value.toObject();
    fail(key);
    return std::nullopt;
}
