#include "models/order/refinedPicListData.h"

#include "models/order/jsonFields.h"

using namespace Qt::StringLiterals;

std::optional<RefinedPicListData> RefinedPicListData::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    RefinedPicListData pic;
    pic.id = f.integer(u"id"_s);
    pic.name = f.text(u"name"_s);
    pic.size = f.integer(u"size"_s);
    pic.createtime = f.integer(u"createtime"_s);
    pic.updatetime = f.integer(u"updatetime"_s);
    pic.url = f.text(u"url"_s);
    pic.compressedImgUrl = f.text(u"compressed_img_url"_s);
    pic.contrastImgUrl = f.text(u"contrast_img_url"_s);
    pic.isMultiChosen->set(int(f.optionalInteger(u"is_multi_chosen"_s).value_or(0)));
    pic.enableDisplay = f.boolean(u"enable_display"_s);
    pic.isLifePhoto = f.boolean(u"is_life_photo"_s);
    if (!f.ok())
        return std::nullopt;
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
            {u"is_multi_chosen"_s, isMultiChosen->value()},
            {u"enable_display"_s, enableDisplay},
            {u"is_life_photo"_s, isLifePhoto}};
}
