/*
 * Reads typed members from one JSON object while keeping the first error. The required readers go
 * through member() and then test the type; a failure stores a message and gives a default, so the
 * caller can read on and ask ok() at the end. The readers with a fallback handle a missing or null
 * member themselves and pass the rest to the required reader. lenientReal stands outside this
 * scheme and records no error.
 */
#include "models/user/jsonReader.h"

#include <cmath>

// The first message wins and later ones are dropped. An empty message leaves the reader ok, since
// ok() tests for emptiness.
void JsonReader::fail(const QString &error) {
    if (m_error.isEmpty())
        m_error = error;
}

// QJsonObject::value gives Undefined for a missing key and Null for an explicit null; both count
// as missing when `required` is set.
QJsonValue JsonReader::member(const QString &key, bool required) {
    const QJsonValue value = m_object.value(key);
    if (required && (value.isUndefined() || value.isNull()))
        fail(u"字段 " + key + u" 缺失或类型错误");
    return value;
}

// 2.0 gives 2, while 2.5 and the text "2" give nothing. The range test must come before the cast,
// since converting a double outside qint64's range is undefined.
std::optional<qint64> JsonReader::toInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^53: beyond it a double no longer holds every whole number exactly.
    constexpr double limit = 9007199254740992.0;
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

qint64 JsonReader::integer(const QString &key) {
    const QJsonValue value = member(key, true);
    const auto number = toInteger(value);
    if (!number) {
        // For a missing member, member() has already stored this message and the call changes
        // nothing; it matters for a present member of the wrong type.
        fail(u"字段 " + key + u" 缺失或类型错误");
        return 0;
    }
    return *number;
}

QString JsonReader::text(const QString &key) {
    const QJsonValue value = member(key, true);
    if (!value.isString()) {
        fail(u"字段 " + key + u" 缺失或类型错误");
        return {};
    }
    return value.toString();
}

bool JsonReader::boolean(const QString &key) {
    const QJsonValue value = member(key, true);
    if (!value.isBool()) {
        fail(u"字段 " + key + u" 缺失或类型错误");
        return false;
    }
    return value.toBool();
}

QJsonObject JsonReader::object(const QString &key) {
    const QJsonValue value = member(key, true);
    if (!value.isObject()) {
        fail(u"字段 " + key + u" 缺失或类型错误");
        return {};
    }
    return value.toObject();
}

QJsonArray JsonReader::array(const QString &key) {
    const QJsonValue value = member(key, true);
    if (!value.isArray()) {
        fail(u"字段 " + key + u" 缺失或类型错误");
        return {};
    }
    return value.toArray();
}

qint64 JsonReader::integerOr(const QString &key, qint64 fallback) {
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // integer() looks the member up again under the strict rules: a present text "5" fails and
    // gives 0, not `fallback`.
    return integer(key);
}

QString JsonReader::textOr(const QString &key, const QString &fallback) {
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return text(key);
}

bool JsonReader::booleanOr(const QString &key, bool fallback) {
    const QJsonValue value = member(key, false);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return boolean(key);
}

double JsonReader::lenientReal(const QString &key, double fallback) const {
    const QJsonValue value = m_object.value(key);
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
    if (value.isString()) {
        bool parsed = false;
        const double number = value.toString().trimmed().toDouble(&parsed);
        return parsed && std::isfinite(number) ? number : fallback;
    }
    return fallback;
}
