#pragma once

#include "models/common/jsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One item of the user's storage usage.
struct CloudSpaceDetailData {
    qint64 totalSize = 0;
    qint64 targetType = 0;
    qint64 targetId = 0;
    QString title;
    qint64 updatetime = 0;

    static CloudSpaceDetailData read(JsonReader &reader);
    QJsonObject toJson() const;
};

// The space the user's works take; sizes in the backend's unit, compared as they come with the
// profile's quota.
struct CloudSpaceInfoData {
    qint64 contentFileSize = 0;
    qint64 orderFileSize = 0;
    QList<CloudSpaceDetailData> spaceDetail;
    qint64 totalSpaceSize = 0;
    double monthCloudExpense = 0;

    static CloudSpaceInfoData read(JsonReader &reader);
    QJsonObject toJson() const;
};

// Reply of the usage call; every member of "data" is required.
struct CloudSpaceInfoModel {
    qint64 code = 0;
    CloudSpaceInfoData data;
    QString message;
    qint64 time = 0;
    QString token;

    static std::optional<CloudSpaceInfoModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    static CloudSpaceInfoModel read(JsonReader &reader);
    QJsonObject toJson() const;
};
