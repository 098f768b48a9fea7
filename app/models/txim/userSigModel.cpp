/*
 * Decodes the chat signature reply. The shared envelope reader takes the common members and calls
 * back for the payload, after which read adds this endpoint's own rule on "exdata".
 */
#include "models/txim/userSigModel.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

UserSigData UserSigData::read(JsonReader &reader) {
    UserSigData data;
    data.sig = reader.required<QString>(u"sig"_s);
    data.appid = reader.required<qint64>(u"appid"_s);
    return data;
}

std::optional<UserSigModel> UserSigModel::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &UserSigModel::read, error);
}

UserSigModel UserSigModel::read(JsonReader &reader) {
    // The base part is built straight from the envelope; UserSigModel adds no fields of its own.
    UserSigModel model{ReplyModel<UserSigData>::read(reader, [](JsonReader &payload, const QString &key) {
        return payload.record(key, &UserSigData::read);
    })};
    // The signature reply always carries "exdata", as null; a missing one is refused too.
    if (!reader.value(u"exdata"_s).isNull())
        reader.fail(u"exdata"_s, u"应为 null"_s);
    return model;
}
