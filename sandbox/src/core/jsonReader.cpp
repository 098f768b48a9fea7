/*
 * Turns a request body into typed values, throwing ApiError at the first member that does not fit.
 * Each typed getter fetches through required(), checks the JSON type, then converts; the optional
 * getters ask has() first and otherwise delegate to the plain ones. Nested readers carry the
 * dotted path of their object, so an error deep inside still names the full member.
 */
#include "jsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

using namespace Qt::StringLiterals;

JsonReader::JsonReader(QJsonObject object, QString where)
    : m_object(std::move(object))
    , m_where(std::move(where)) {}

JsonReader JsonReader::parse(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ApiError::badRequest(u"请求体不是有效的JSON"_s);
    // A body such as [1] is valid JSON and passes the parse check, so it has to be refused here.
    if (!document.isObject())
        throw ApiError::badRequest(u"请求体必须是JSON对象"_s);
    return JsonReader(document.object());
}

// Judges the value, not the spelling: 3.0 passes, 3.5 and "3" do not. The bound also keeps the
// callers' casts to qint64 in range.
bool JsonReader::isInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= 9007199254740992.0;
}

// A null member counts as missing, in line with has(), so the optional getters never reach this
// throw for a null.
QJsonValue JsonReader::required(const QString &key) const {
    if (!m_object.contains(key) || m_object.value(key).isNull())
        throw ApiError::badRequest(u"缺少字段 "_s + (m_where.isEmpty() ? key : m_where + u'.' + key));
    return m_object.value(key);
}

// Never returns, which lets the getters convert right after their check. `expected` is UTF-8 text
// shown to the client.
void JsonReader::wrongType(const QString &key, const char *expected) const {
    throw ApiError::badRequest(u"字段 "_s + (m_where.isEmpty() ? key : m_where + u'.' + key) + u" 应为"_s +
                               QString::fromUtf8(expected));
}

QString JsonReader::string(const QString &key) const {
    const QJsonValue value = required(key);
    if (!value.isString())
        wrongType(key, "文本");
    return value.toString();
}

std::optional<QString> JsonReader::optionalString(const QString &key) const {
    // has() filters out only missing and null; a value of the wrong type still throws from
    // string().
    return has(key) ? std::optional(string(key)) : std::nullopt;
}

qint64 JsonReader::integer(const QString &key) const {
    const QJsonValue value = required(key);
    if (!isInteger(value))
        wrongType(key, "整数");
    return qint64(value.toDouble());
}

std::optional<qint64> JsonReader::optionalInteger(const QString &key) const {
    return has(key) ? std::optional(integer(key)) : std::nullopt;
}

double JsonReader::number(const QString &key) const {
    const QJsonValue value = required(key);
    if (!value.isDouble())
        wrongType(key, "数字");
    return value.toDouble();
}

std::optional<double> JsonReader::optionalNumber(const QString &key) const {
    return has(key) ? std::optional(number(key)) : std::nullopt;
}

bool JsonReader::boolean(const QString &key) const {
    const QJsonValue value = required(key);
    if (!value.isBool())
        wrongType(key, "布尔值");
    return value.toBool();
}

std::optional<bool> JsonReader::optionalBoolean(const QString &key) const {
    return has(key) ? std::optional(boolean(key)) : std::nullopt;
}

QJsonArray JsonReader::array(const QString &key) const {
    const QJsonValue value = required(key);
    if (!value.isArray())
        wrongType(key, "数组");
    return value.toArray();
}

JsonReader JsonReader::object(const QString &key) const {
    const QJsonValue value = required(key);
    if (!value.isObject())
        wrongType(key, "对象");
    // The nested reader holds its own object and path, so it may outlive this one. With key "b"
    // read from a reader at "a", its errors start with "a.b".
    return JsonReader(value.toObject(), m_where.isEmpty() ? key : m_where + u'.' + key);
}

// All or nothing: one unfit item throws, naming the list and not the item's position. An empty
// array gives an empty list.
QList<qint64> JsonReader::integerList(const QString &key) const {
    QList<qint64> list;
    for (const QJsonValue &item : array(key)) {
        if (!isInteger(item))
            wrongType(key, "整数数组");
        list.append(qint64(item.toDouble()));
    }
    return list;
}

// Items are not converted, so a number or null inside the array throws like any other wrong type.
QStringList JsonReader::stringList(const QString &key) const {
    QStringList list;
    for (const QJsonValue &item : array(key)) {
        if (!item.isString())
            wrongType(key, "文本数组");
        list.append(item.toString());
    }
    return list;
}
