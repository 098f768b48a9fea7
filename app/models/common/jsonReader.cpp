/*
 * Checks and converts JSON members and keeps the first failure together with its path. A read goes
 * through member, which settles missing and null, then through as<T>, which converts the value or
 * gives nothing; failures end up in keep. Nested readers write to the root reader's failure text,
 * so ok() gives the same answer at every depth. Paths are built only on failure, by walking the
 * parent links up to the root.
 */
#include "models/common/jsonReader.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Beyond 2^53 a double no longer holds every whole number, so larger ids would change silently.
constexpr qint64 kLargestExactInteger = qint64(1) << 53;

bool acceptsText(JsonReader::Number rule) {
    return rule != JsonReader::Number::Strict;
}

// AnyElseZero also covers booleans, arrays and objects. Null from a member read does not get this
// far, as member() stops it first.
bool zeroWhenNoNumber(const QJsonValue &value, JsonReader::Number rule) {
    return rule == JsonReader::Number::AnyElseZero ||
           (rule == JsonReader::Number::TextElseZero && value.isString());
}

std::optional<qint64> exactInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps an integer literal as a 64-bit integer; going through toDouble() would round
    // 2^53 + 1 down to 2^53 and accept it.
    const qint64 number = value.toInteger(0);
    // toInteger returns its argument when the value is no exact integer, so asking with two
    // different defaults exposes that: 2.5 gives 0 and then 1, while 7 gives 7 twice. One default
    // alone could not be told from a real 0.
    if (number != value.toInteger(1))
        return std::nullopt; // a fraction, or beyond 64 bits
    return number;
}

std::optional<qint64> integerFromText(const QString &text) {
    bool parsed = false;
    // The whole text must be a base 10 integer: " 42 " gives 42, but "12.5" and an empty text give
    // nothing.
    const qint64 number = text.trimmed().toLongLong(&parsed, 10);
    return parsed ? std::optional(number) : std::nullopt;
}

std::optional<double> realFromText(const QString &text) {
    bool parsed = false;
    const double number = text.trimmed().toDouble(&parsed);
    return parsed && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Names what the rule would have accepted, for the failure message. The two zero rules share one
// wording because under both a string may hold anything.
QString numberKind(const QString &kind, JsonReader::Number rule) {
    switch (rule) {
    case JsonReader::Number::Strict:
        return kind;
    case JsonReader::Number::OrText:
        return kind + u"或数字文本"_s;
    case JsonReader::Number::TextElseZero:
    case JsonReader::Number::AnyElseZero:
        break;
    }
    return kind + u"或文本"_s;
}

} // namespace

JsonReader::JsonReader(const QJsonObject &object)
    : m_object(object) {}

// The parent is held by plain pointer, so it must outlive this reader; record and list ensure that
// by making the nested reader a local. Taking over m_failure passes the root's pointer down, and
// m_ownFailure stays unused here.
JsonReader::JsonReader(const QJsonObject &object, const JsonReader *parent, const QString &key,
                       qsizetype index)
    : m_object(object)
    , m_parent(parent)
    , m_key(key)
    , m_index(index)
    , m_failure(parent->m_failure) {}

template <> std::optional<qint64> JsonReader::as<qint64>(const QJsonValue &value, Number rule) {
    std::optional<qint64> number = exactInteger(value);
    if (!number && value.isString() && acceptsText(rule))
        number = integerFromText(value.toString());
    // Only a value that is not a JSON number may turn into 0. With TextElseZero "abc" reads as 0,
    // but the number 2.5 still fails.
    if (!number)
        return !value.isDouble() && zeroWhenNoNumber(value, rule) ? std::optional<qint64>(0) : std::nullopt;
    // Applies to numbers taken from text as well, so "9007199254740993" (2^53 + 1) is refused
    // although it fits 64 bits.
    if (*number < -kLargestExactInteger || *number > kLargestExactInteger)
        return std::nullopt;
    return number;
}

template <> std::optional<int> JsonReader::as<int>(const QJsonValue &value, Number rule) {
    // Goes through the 64-bit conversion so that the same text and zero rules hold; the range is
    // checked before the cast, and 3000000000 is refused rather than wrapped.
    const std::optional<qint64> number = as<qint64>(value, rule);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

template <> std::optional<double> JsonReader::as<double>(const QJsonValue &value, Number rule) {
    std::optional<double> number;
    if (value.isDouble() && std::isfinite(value.toDouble()))
        number = value.toDouble();
    else if (value.isString() && acceptsText(rule))
        number = realFromText(value.toString());
    if (!number && zeroWhenNoNumber(value, rule))
        return 0.0;
    return number;
}

template <> std::optional<QString> JsonReader::as<QString>(const QJsonValue &value, Number) {
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

template <> std::optional<bool> JsonReader::as<bool>(const QJsonValue &value, Number) {
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

template <> QString JsonReader::kindOf<qint64>(Number rule) {
    return numberKind(u"整数"_s, rule);
}
template <> QString JsonReader::kindOf<int>(Number rule) {
    return numberKind(u"32位整数"_s, rule);
}
template <> QString JsonReader::kindOf<double>(Number rule) {
    return numberKind(u"实数"_s, rule);
}
template <> QString JsonReader::kindOf<QString>(Number) {
    return u"文本"_s;
}
template <> QString JsonReader::kindOf<bool>(Number) {
    return u"布尔值"_s;
}

std::optional<QJsonValue> JsonReader::member(const QString &key, Presence presence) {
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined()) {
        // A missing key fails for Nullable as well as Required, whereas a null one below fails for
        // Required only. Callers get nothing in all these cases and must not report again.
        if (presence != Presence::Optional)
            keep(u"缺少字段 "_s + memberPath(key));
        return std::nullopt;
    }
    if (value.isNull()) {
        if (presence == Presence::Required)
            failAt(memberPath(key), u"不能为 null"_s);
        return std::nullopt;
    }
    return value;
}

std::optional<QJsonObject> JsonReader::objectMember(const QString &key, Presence presence) {
    const std::optional<QJsonValue> value = member(key, presence);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        failType(key, u"对象"_s);
        return std::nullopt;
    }
    return value->toObject();
}

std::optional<QJsonArray> JsonReader::arrayMember(const QString &key) {
    const std::optional<QJsonValue> value = member(key, Presence::Required);
    if (!value)
        return std::nullopt;
    if (!value->isArray()) {
        failType(key, u"数组"_s);
        return std::nullopt;
    }
    return value->toArray();
}

void JsonReader::fail(const QString &key, const QString &problem) {
    failAt(memberPath(key), problem);
}

void JsonReader::absentOrNull(const QString &key) {
    const QJsonValue member = value(key);
    // A missing key comes back as undefined, which isNull() does not cover, so both tests are
    // needed.
    if (!member.isNull() && !member.isUndefined())
        fail(key, u"应为 null"_s);
}

void JsonReader::failType(const QString &key, const QString &kind) {
    failAt(memberPath(key), u"应为"_s + kind);
}

void JsonReader::failAt(const QString &path, const QString &problem) {
    keep(u"字段 "_s + path + u' ' + problem);
}

void JsonReader::keep(const QString &message) {
    // An empty text means "no failure yet", here and in ok(), so a message must never be empty.
    if (m_failure->isEmpty())
        *m_failure = message;
}

QString JsonReader::path() const {
    if (!m_parent)
        return {};
    // A negative index marks a member record, any other a list element. For element 3 of "list"
    // inside "data", the parent's path is "data", which gives "data.list[3]".
    return m_index < 0 ? m_parent->memberPath(m_key) : m_parent->elementPath(m_key, m_index);
}

QString JsonReader::memberPath(const QString &key) const {
    const QString prefix = path();
    // The root's path is empty, so its members get no leading dot.
    return prefix.isEmpty() ? key : prefix + u'.' + key;
}

QString JsonReader::elementPath(const QString &key, qsizetype index) const {
    return memberPath(key) + u'[' + QString::number(index) + u']';
}
