#pragma once

#include "apiError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Typed access to a JSON object from a request. A required member that is missing or of the
// wrong type throws ApiError::badRequest naming the member, which the router turns into a clean
// error reply; optional members return nullopt when missing or null, and still throw when present
// with the wrong type.
class JsonReader {
public:
    explicit JsonReader(QJsonObject object, QString where = {});

    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const { return m_object.contains(key) && !m_object.value(key).isNull(); }

    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    // Integers must be JSON numbers without a fraction, within ±2^53.
    qint64 integer(const QString &key) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    double number(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;
    bool boolean(const QString &key) const;
    std::optional<bool> optionalBoolean(const QString &key) const;
    QJsonArray array(const QString &key) const;
    JsonReader object(const QString &key) const;
    QList<qint64> integerList(const QString &key) const;
    QStringList stringList(const QString &key) const;

    // Parses `body` as one JSON object; throws badRequest when it is not.
    static JsonReader parse(const QByteArray &body);
    static bool isInteger(const QJsonValue &value);

private:
    QJsonValue required(const QString &key) const;
    [[noreturn]] void wrongType(const QString &key, const char *expected) const;

    QJsonObject m_object;
    QString m_where;
};
