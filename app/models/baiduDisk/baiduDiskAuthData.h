#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

class JsonReader;

// The cloud-disk authorisation as the client keeps it (stored under "BaiduDiskAuth"). Both tokens
// are credentials: never log them.
struct BaiduDiskAuthData {
    QString accessToken;
    QString refreshToken;
    qint64 expireTime = 0;
    bool expireStatus = false;
    QString expireMsg;

    QJsonObject toJson() const;
    // nullopt unless `json` is an object with all five members of the right types; `error` then
    // names the first member that failed (never a member's value).
    static std::optional<BaiduDiskAuthData> fromJson(const QJsonValue &json, QString *error = nullptr);
    static BaiduDiskAuthData read(JsonReader &reader);

    bool operator==(const BaiduDiskAuthData &) const = default;
};
