#include "models/content/initEditContentInfoData.h"

#include "models/common/jsonReader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

EditAttachPicture EditAttachPicture::read(JsonReader &reader) {
    EditAttachPicture p;
    p.compressedImgUrl = reader.required<QString>(u"compressed_img_url"_s);
    p.url = reader.required<QString>(u"url"_s);
    p.size = reader.required<qint64>(u"size"_s);
    return p;
}

QJsonObject EditAttachPicture::toJson() const {
    return {{u"compressed_img_url"_s, compressedImgUrl}, {u"url"_s, url}, {u"size"_s, size}};
}

std::optional<InitEditContentInfoData> InitEditContentInfoData::fromJson(const QJsonObject &json,
                                                                         QString *error) {
    return JsonReader::decode(json, &InitEditContentInfoData::read, error);
}

InitEditContentInfoData InitEditContentInfoData::read(JsonReader &reader) {
    InitEditContentInfoData c;
    c.attachPicture = reader.list(u"attach_picture"_s, &EditAttachPicture::read);
    c.content = reader.required<QString>(u"content"_s);
    c.coverUrl = reader.required<QString>(u"cover_url"_s);
    c.id = reader.required<qint64>(u"id"_s);
    c.photoLocationDesc = reader.required<QString>(u"photo_location_desc"_s);
    c.photoLocationId = reader.required<qint64>(u"photo_location_id"_s);
    c.title = reader.required<QString>(u"title"_s);
    c.userId = reader.required<qint64>(u"user_id"_s);
    c.singleImgPrice = reader.required<int>(u"single_img_price"_s);
    c.groupImgPrice = reader.required<int>(u"group_img_price"_s);
    c.roleCode = reader.required<int>(u"role_code"_s);
    return c;
}

QJsonObject InitEditContentInfoData::toJson() const {
    QJsonArray pictures;
    for (const EditAttachPicture &picture : attachPicture)
        pictures.append(picture.toJson());
    return {{u"attach_picture"_s, pictures},
            {u"content"_s, content},
            {u"cover_url"_s, coverUrl},
            {u"id"_s, id},
            {u"photo_location_desc"_s, photoLocationDesc},
            {u"photo_location_id"_s, photoLocationId},
            {u"title"_s, title},
            {u"user_id"_s, userId},
            {u"single_img_price"_s, singleImgPrice},
            {u"group_img_price"_s, groupImgPrice},
            {u"role_code"_s, roleCode}};
}
