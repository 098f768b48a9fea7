#include "models/content/contentImageData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

std::optional<ContentImageUrlData> ContentImageUrlData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ContentImageUrlData::read, error);
}

ContentImageUrlData ContentImageUrlData::read(JsonReader &reader) {
    ContentImageUrlData p;
    p.originalImageUrl = reader.required<QString>(u"originalImageUrl"_s);
    p.compressedImageUrl = reader.required<QString>(u"compressedImageUrl"_s);
    p.originalImageSize = reader.required<qint64>(u"originalImageSize"_s);
    return p;
}

QJsonObject ContentImageUrlData::toJson() const {
    return {{u"originalImageUrl"_s, originalImageUrl},
            {u"compressedImageUrl"_s, compressedImageUrl},
            {u"originalImageSize"_s, originalImageSize}};
}

ContentImgToSend ContentImgToSend::from(const ContentImageUrlData &picture, qint64 contentId,
                                        int singleImgPrice) {
    return {picture.originalImageUrl,
            picture.compressedImageUrl,
            picture.originalImageSize,
            contentId,
            contentId,
            singleImgPrice};
}

std::optional<ContentImgToSend> ContentImgToSend::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ContentImgToSend::read, error);
}

ContentImgToSend ContentImgToSend::read(JsonReader &reader) {
    ContentImgToSend p;
    p.originalImageUrl = reader.required<QString>(u"originalImageUrl"_s);
    p.compressedImageUrl = reader.required<QString>(u"compressedImageUrl"_s);
    p.originalImageSize = reader.required<qint64>(u"originalImageSize"_s);
    p.entranceContentId = reader.required<qint64>(u"entranceContentId"_s);
    p.originalContentId = reader.required<qint64>(u"originalContentId"_s);
    p.singleImgPrice = reader.required<int>(u"singleImgPrice"_s);
    return p;
}

QJsonObject ContentImgToSend::toJson() const {
    return {{u"originalImageUrl"_s, originalImageUrl},   {u"compressedImageUrl"_s, compressedImageUrl},
            {u"originalImageSize"_s, originalImageSize}, {u"entranceContentId"_s, entranceContentId},
            {u"originalContentId"_s, originalContentId}, {u"singleImgPrice"_s, singleImgPrice}};
}
