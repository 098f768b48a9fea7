#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// A retouched picture of an order as the backend lists it. `isMultiChosen` is the listed value as
// it came and goes; the workspace's selection marks live in its state (SelectionSet by `id`).
struct RefinedPicListData {
    qint64 id = 0;
    QString name; // the picture's file name or cloud-disk path
    qint64 size = 0;
    qint64 createtime = 0;
    qint64 updatetime = 0;
    QString url;
    QString compressedImgUrl;
    QString contrastImgUrl;
    int isMultiChosen = 0;
    bool enableDisplay = false;
    bool isLifePhoto = false;

    static std::optional<RefinedPicListData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static RefinedPicListData read(JsonReader &reader);
    QJsonObject toJson() const;
};
