#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

// The one strict reader every record decodes through. A record's `read(JsonReader &)` reads its
// members top to bottom; the first member that fails is remembered with its full path
// ("data.list[3].order_id") and the record is refused once at the end, by `decode`.
//
// Members:
//   required<T>(key)  must be present and not null, of type T;
//   optional<T>(key)  missing or null gives nothing; present in another type fails;
//   nullable<T>(key)  must be present; null gives nothing;
//   absentOrNull(key) must be missing or null.
// T is qint64 (an integral number within ±2^53), int (also within the 32-bit range), double (a finite
// number), QString or bool. A number given as text is refused unless the field opts in with a
// `Number` rule. Nested records and lists of records are read by `record`, `optionalRecord` and
// `list` with the element's own read function. Failures name members and kinds, never values, so
// they are safe to log even for records that carry credentials.
class JsonReader {
public:
    // How a numeric member may arrive. Out-of-range or fractional integers fail under every rule.
    enum class Number {
        Strict,       // a JSON number only
        OrText,       // or a string holding one, blanks around allowed; other text fails
        TextElseZero, // or any string: one that holds no number reads as 0
        AnyElseZero,  // any present value: a number, a string holding one, anything else reads as 0
    };

    explicit JsonReader(const QJsonObject &object);
    JsonReader(const JsonReader &) = delete;
    JsonReader &operator=(const JsonReader &) = delete;

    // Runs `read(JsonReader &)` over `object`; nothing when a member failed, with the failure in `error`.
    template <typename Read>
    static auto decode(const QJsonObject &object, Read &&read, QString *error = nullptr)
        -> std::optional<std::invoke_result_t<Read &, JsonReader &>>;
    // As above, for a value that must be an object.
    template <typename Read>
    static auto decode(const QJsonValue &value, Read &&read, QString *error = nullptr)
        -> std::optional<std::invoke_result_t<Read &, JsonReader &>>;

    // One value converted by the rules above; nothing when it does not fit T.
    template <typename T> static std::optional<T> as(const QJsonValue &value, Number rule = Number::Strict);

    template <typename T> T required(const QString &key, Number rule = Number::Strict) {
        return read<T>(key, rule, Presence::Required).value_or(T{});
    }
    template <typename T> std::optional<T> optional(const QString &key, Number rule = Number::Strict) {
        return read<T>(key, rule, Presence::Optional);
    }
    template <typename T> std::optional<T> nullable(const QString &key, Number rule = Number::Strict) {
        return read<T>(key, rule, Presence::Nullable);
    }

    // A member that must be an object, read by `read(JsonReader &)`.
    template <typename Read> auto record(const QString &key, Read &&read) {
        using Record = std::invoke_result_t<Read &, JsonReader &>;
        const std::optional<QJsonObject> object = objectMember(key, Presence::Required);
        if (!object)
            return Record{};
        JsonReader nested(*object, this, key);
        return std::invoke(read, nested);
    }
    // Missing or null gives nothing; anything but an object fails.
    template <typename Read> auto optionalRecord(const QString &key, Read &&read) {
        using Record = std::invoke_result_t<Read &, JsonReader &>;
        const std::optional<QJsonObject> object = objectMember(key, Presence::Optional);
        if (!object)
            return std::optional<Record>();
        JsonReader nested(*object, this, key);
        return std::optional<Record>(std::invoke(read, nested));
    }
    // A member that must be an array of objects, each read by `read(JsonReader &)`.
    template <typename Read> auto list(const QString &key, Read &&read) {
        using Record = std::invoke_result_t<Read &, JsonReader &>;
        QList<Record> records;
        const std::optional<QJsonArray> items = arrayMember(key);
        if (!items)
            return records;
        records.reserve(items->size());
        for (qsizetype index = 0; index < items->size() && ok(); ++index) {
            const QJsonValue item = items->at(index);
            if (!item.isObject()) {
                failAt(elementPath(key, index), QStringLiteral("应为对象"));
                break;
            }
            JsonReader nested(item.toObject(), this, key, index);
            records.append(std::invoke(read, nested));
        }
        return records;
    }

    // The member as it stands (undefined when missing), for members of any type.
    QJsonValue value(const QString &key) const { return m_object.value(key); }

    // A member that must be missing or null ("exdata" of most replies); anything else fails.
    void absentOrNull(const QString &key);

    // Records a rule of the record's own that a member broke ("应为 null"); the first failure wins.
    void fail(const QString &key, const QString &problem);

    bool ok() const { return m_failure->isEmpty(); }
    // The first failure ("缺少字段 data.list[3].order_id"); empty while all is well.
    const QString &error() const { return *m_failure; }

private:
    enum class Presence { Required, Optional, Nullable };

    JsonReader(const QJsonObject &object, const JsonReader *parent, const QString &key, qsizetype index = -1);

    template <typename T> std::optional<T> read(const QString &key, Number rule, Presence presence) {
        const std::optional<QJsonValue> present = member(key, presence);
        if (!present)
            return std::nullopt;
        std::optional<T> converted = as<T>(*present, rule);
        if (!converted)
            failType(key, kindOf<T>(rule));
        return converted;
    }
    template <typename T> static QString kindOf(Number rule);

    // The member when it is present and not null; records a failure for a missing or null one as
    // `presence` demands.
    std::optional<QJsonValue> member(const QString &key, Presence presence);
    std::optional<QJsonObject> objectMember(const QString &key, Presence presence);
    std::optional<QJsonArray> arrayMember(const QString &key);
    void failType(const QString &key, const QString &kind);
    void failAt(const QString &path, const QString &problem);
    // Keeps the first failure only: later ones are often just its consequences.
    void keep(const QString &message);

    QString path() const;
    QString memberPath(const QString &key) const;
    QString elementPath(const QString &key, qsizetype index) const;

    QJsonObject m_object;
    // Where this reader sits below the document, kept as links so that a path is only spelt out
    // for a failure.
    const JsonReader *m_parent = nullptr;
    QString m_key;
    qsizetype m_index = -1;
    QString m_ownFailure;
    QString *m_failure = &m_ownFailure;
};

template <> std::optional<qint64> JsonReader::as<qint64>(const QJsonValue &value, Number rule);
template <> std::optional<int> JsonReader::as<int>(const QJsonValue &value, Number rule);
template <> std::optional<double> JsonReader::as<double>(const QJsonValue &value, Number rule);
template <> std::optional<QString> JsonReader::as<QString>(const QJsonValue &value, Number rule);
template <> std::optional<bool> JsonReader::as<bool>(const QJsonValue &value, Number rule);
template <> QString JsonReader::kindOf<qint64>(Number rule);
template <> QString JsonReader::kindOf<int>(Number rule);
template <> QString JsonReader::kindOf<double>(Number rule);
template <> QString JsonReader::kindOf<QString>(Number rule);
template <> QString JsonReader::kindOf<bool>(Number rule);

template <typename Read>
auto JsonReader::decode(const QJsonObject &object, Read &&read, QString *error)
    -> std::optional<std::invoke_result_t<Read &, JsonReader &>> {
    JsonReader reader(object);
    auto result = std::invoke(read, reader);
    if (reader.ok())
        return result;
    if (error)
        *error = reader.error();
    return std::nullopt;
}

template <typename Read>
auto JsonReader::decode(const QJsonValue &value, Read &&read, QString *error)
    -> std::optional<std::invoke_result_t<Read &, JsonReader &>> {
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("JSON 应为对象");
        return std::nullopt;
    }
    return decode(value.toObject(), read, error);
}
