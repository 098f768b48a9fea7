#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// One picture of the post being edited. `originalImageSize` is the full-size file's size in KiB,
// rounded down.
struct ContentImageUrlData {
    QString originalImageUrl;
    QString compressedImageUrl;
    qint64 originalImageSize = 0;

    static std::optional<ContentImageUrlData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ContentImageUrlData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ContentImageUrlData &) const = default;
};

// One picture as the post's pictures are saved.
struct ContentImgToSend {
    QString originalImageUrl;
    QString compressedImageUrl;
    qint64 originalImageSize = 0;
    qint64 entranceContentId = 0;
    qint64 originalContentId = 0;
    int singleImgPrice = 0;

    // The picture of post `contentId` at `singleImgPrice` points.
    static ContentImgToSend from(const ContentImageUrlData &picture, qint64 contentId, int singleImgPrice);
    static std::optional<ContentImgToSend> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ContentImgToSend read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ContentImgToSend &) const = default;
};
