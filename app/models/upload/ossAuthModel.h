#pragma once

#include "models/common/jsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Temporary credentials of the object-storage service. Held in memory only, never logged; the
// secret's member is "access KeySecret", with the blank, as the backend names it.
struct OssAuthData {
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;
    QString expiration;
    // The part of the bucket the credentials reach ("resource/uploads/<user id>/"); empty when the
    // backend does not say.
    QString keyPrefix;

    static OssAuthData read(JsonReader &reader);
    QJsonObject toJson() const;
};

struct OssAuthModel {
    qint64 code = 0;
    OssAuthData data;
    QString message;
    qint64 time = 0;
    QString token;

    static std::optional<OssAuthModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    static OssAuthModel read(JsonReader &reader);
};

// Public addresses of a picture and of its compressed copy after an upload.
struct UploadUrlsModel {
    QString highDefiUrl;
    QString compressedUrl;
};
