#pragma once

#include "models/common/replyEnvelope.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// The chat signature the backend issued for the signed-in user.
struct UserSigData {
    QString sig;
    // The chat app id as the backend knows it; the client always takes its own from the
    // configuration.
    qint64 appid = 0;

    static UserSigData read(JsonReader &reader);
};

// Reply of the signature endpoint. "exdata" must be null: a second payload means the endpoint's
// contract changed, and such a reply is not trusted.
struct UserSigModel : ReplyModel<UserSigData> {
    static std::optional<UserSigModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    static UserSigModel read(JsonReader &reader);
};
