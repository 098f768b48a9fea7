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
    UserSigModel model;
    model.code = reader.required<int>(u"code"_s);
    model.data = reader.record(u"data"_s, &UserSigData::read);
    const QJsonValue exdata = reader.value(u"exdata"_s);
    if (!exdata.isNull())
        reader.fail(u"exdata"_s, u"应为 null"_s);
    model.message = reader.required<QString>(u"message"_s);
    model.time = reader.required<qint64>(u"time"_s);
    model.token = reader.required<QString>(u"token"_s);
    return model;
}
