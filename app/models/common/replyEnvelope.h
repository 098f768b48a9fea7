#pragma once

#include "models/common/jsonReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The reply envelope every backend endpoint uses: "code" (0 = success), "data", "exdata",
// "message", "time", "token". fromJson fails when a member has the wrong JSON type ("code" and
// "time" integers, "message" and "token" texts); "data" and "exdata" may be anything.
struct ReplyEnvelope {
    int code = 0;
    QJsonValue data;
    QJsonValue exdata;
    QString message;
    qint64 time = 0;
    QString token;

    bool succeeded() const { return code == 0; }

    // `error` receives the first member that failed, for the caller's log line.
    static std::optional<ReplyEnvelope> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ReplyEnvelope read(JsonReader &reader);
    // Writes "exdata" as null, as the typed reply records do.
    QJsonObject toJson() const;
};

// A typed reply record ("…Model"): the envelope with "data" decoded by `decodeData`.
// A payload that does not decode makes the whole record fail.
template <typename Data> struct ReplyModel {
    int code = 0;
    Data data;
    QJsonValue exdata;
    QString message;
    qint64 time = 0;
    QString token;

    static std::optional<ReplyModel>
    fromJson(const QJsonObject &json,
             const std::function<std::optional<Data>(const QJsonValue &)> &decodeData) {
        const std::optional<ReplyEnvelope> envelope = ReplyEnvelope::fromJson(json);
        if (!envelope)
            return std::nullopt;
        std::optional<Data> data = decodeData(envelope->data);
        if (!data)
            return std::nullopt;
        return ReplyModel{envelope->code,    std::move(*data), envelope->exdata,
                          envelope->message, envelope->time,   envelope->token};
    }

    // The envelope with "data" read by `readData(reader, u"data")` through the same reader, so that a
    // failure inside the payload is named by its path ("data[3].id").
    template <typename ReadData> static ReplyModel read(JsonReader &reader, ReadData readData) {
        const ReplyEnvelope envelope = ReplyEnvelope::read(reader);
        Data data = readData(reader, QStringLiteral("data"));
        return ReplyModel{envelope.code,    std::move(data), envelope.exdata,
                          envelope.message, envelope.time,   envelope.token};
    }
};
