#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reads typed members out of one JSON object and remembers the first member that was missing or
// of the wrong type, so a record's fromJson reads top to bottom and fails once at the end.
class JsonReader {
public:
    explicit JsonReader(const QJsonObject &object)
        : m_object(object) {}

    bool ok() const { return m_error.isEmpty(); }
    // "字段 <name> 缺失或类型错误" for the first failing member; empty while all is well.
    QString error() const { return m_error; }
    // Records a failure found by a nested reader (a member that is itself a record).
    void fail(const QString &error);

    // Required members: a missing or mistyped member marks the reader failed and gives a default.
    qint64 integer(const QString &key);
    QString text(const QString &key);
    bool boolean(const QString &key);
    QJsonObject object(const QString &key);
    QJsonArray array(const QString &key);

    // Optional members: missing or null gives the fallback; a present member of the wrong type
    // still fails, because a backend that sends it in another form has changed its contract.
    qint64 integerOr(const QString &key, qint64 fallback);
    QString textOr(const QString &key, const QString &fallback = {});
    bool booleanOr(const QString &key, bool fallback);

    // A real given as a number or as the text of a number; anything else gives `fallback`.
    double lenientReal(const QString &key, double fallback = 0.0) const;

    // JSON numbers arrive as doubles; an integer member must be a whole number in range.
    static std::optional<qint64> toInteger(const QJsonValue &value);

private:
    QJsonValue member(const QString &key, bool required);

    QJsonObject m_object;
    QString m_error;
};
