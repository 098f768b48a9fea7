#pragma once

#include "utils/observable.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class JsonReader;

// A retouched picture of an order as the backend lists it. `isMultiChosen` is observable: the
// workspace flips it and the views showing the picture follow. Copies of a record share it, as
// they stand for the same picture.
struct RefinedPicListData {
    qint64 id = 0;
    QString name; // the picture's file name or cloud-disk path
    qint64 size = 0;
    qint64 createtime = 0;
    qint64 updatetime = 0;
    QString url;
    QString compressedImgUrl;
    QString contrastImgUrl;
    std::shared_ptr<Observable<int>> isMultiChosen = std::make_shared<Observable<int>>(0);
    bool enableDisplay = false;
    bool isLifePhoto = false;

    static std::optional<RefinedPicListData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static RefinedPicListData read(JsonReader &reader);
    QJsonObject toJson() const;
};
