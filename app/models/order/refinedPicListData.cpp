#include "models/order/refinedPicListData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

std::optional<RefinedPicListData> RefinedPicListData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &RefinedPicListData::read, error);
}

RefinedPicListData RefinedPicListData::read(JsonReader &reader) {
    RefinedPicListData pic;
    pic.id = reader.required<qint64>(u"id"_s);
    pic.name = reader.required<QString>(u"name"_s);
    pic.size = reader.required<qint64>(u"size"_s);
    pic.createtime = reader.required<qint64>(u"createtime"_s);
    pic.updatetime = reader.required<qint64>(u"updatetime"_s);
    pic.url = reader.required<QString>(u"url"_s);
    pic.compressedImgUrl = reader.required<QString>(u"compressed_img_url"_s);
    pic.contrastImgUrl = reader.required<QString>(u"contrast_img_url"_s);
    pic.isMultiChosen = reader.optional<int>(u"is_multi_chosen"_s).value_or(0);
    pic.enableDisplay = reader.required<bool>(u"enable_display"_s);
    pic.isLifePhoto = reader.required<bool>(u"is_life_photo"_s);
    return pic;
}

QJsonObject RefinedPicListData::toJson() const {
    return {{u"id"_s, id},
            {u"name"_s, name},
            {u"size"_s, size},
            {u"createtime"_s, createtime},
            {u"updatetime"_s, updatetime},
            {u"url"_s, url},
            {u"compressed_img_url"_s, compressedImgUrl},
            {u"contrast_img_url"_s, contrastImgUrl},
            {u"is_multi_chosen"_s, isMultiChosen},
            {u"enable_display"_s, enableDisplay},
            {u"is_life_photo"_s, isLifePhoto}};
}
