#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <utility>

// Writes compact JSON objects straight into bytes, for frames built many times a second where a
// QJsonObject and its serialisation would cost more than the data itself. Members go out in the
// order they are added; texts are escaped as JSON requires and written as UTF-8.
class JsonWriter {
public:
    JsonWriter();

    // Opens an object: the outermost one without a key, a nested one as the member `key`.
    JsonWriter &beginObject();
    JsonWriter &beginObject(QLatin1StringView key);
    JsonWriter &endObject();

    JsonWriter &text(QLatin1StringView key, const QString &value);
    JsonWriter &number(QLatin1StringView key, qint64 value);
    JsonWriter &boolean(QLatin1StringView key, bool value);
    JsonWriter &null(QLatin1StringView key);
    // A value that is already serialised JSON; an empty one is written as null.
    JsonWriter &json(QLatin1StringView key, QByteArrayView value);

    QByteArray take() { return std::exchange(m_bytes, {}); }

private:
    void key(QLatin1StringView key);

    QByteArray m_bytes;
};
