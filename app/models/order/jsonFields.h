#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Reads the members of one JSON object for a record's fromJson. A required member that is
// missing or of the wrong JSON type marks the reader as failed (the record then does not decode);
// the reader keeps going so a record reads top to bottom without a check after every member.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject &object)
        : m_object(object) {}

    // An integral JSON number (within ±2^53).
    qint64 integer(const QString &key);
    int int32(const QString &key);
    QString text(const QString &key);
    bool boolean(const QString &key);
    // A decimal that the backend sends as text ("12.50"); a text that is no number reads as 0.
    // A JSON number is taken as it is.
    double decimalText(const QString &key);
    QJsonObject object(const QString &key);
    QJsonArray array(const QString &key);

    // Absent or null gives nothing; any other non-integer fails the reader.
    std::optional<qint64> optionalInteger(const QString &key);
    // Absent or null gives nothing; a non-object fails the reader.
    std::optional<QJsonObject> optionalObject(const QString &key);

    bool ok() const { return m_failedKey.isNull(); }
    // The first member that failed, for log lines.
    const QString &failedKey() const { return m_failedKey; }
    // Lets a record mark a nested record's failure as its own.
    void fail(const QString &key);

private:
    QJsonObject m_object;
    QString m_failedKey;
};

namespace JsonNumbers {
// The integral value of a JSON value, or nothing when it is no integral number within ±2^53.
std::optional<qint64> integral(const QJsonValue &value);
// A decimal from text: surrounding blanks ignored; 0 when the text is no finite number.
double parseDecimalText(const QString &text);
} // namespace JsonNumbers
