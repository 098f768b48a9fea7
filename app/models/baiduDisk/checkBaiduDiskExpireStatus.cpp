#include "models/baiduDisk/checkBaiduDiskExpireStatus.h"

using namespace Qt::StringLiterals;

std::optional<CheckBaiduDiskExpireStatusModel>
CheckBaiduDiskExpireStatusModel::fromJson(const QJsonObject &json, QString *error) {
    const auto read = [](JsonReader &reader) {
        CheckBaiduDiskExpireStatusModel model;
        static_cast<ReplyModel<CheckBaiduDiskExpireStatus> &>(model) =
            ReplyModel<CheckBaiduDiskExpireStatus>::read(reader, [](JsonReader &r, const QString &key) {
                return r.record(key, &CheckBaiduDiskExpireStatus::read);
            });
        const QJsonValue exdata = reader.value(u"exdata"_s);
        if (!exdata.isNull() && !exdata.isUndefined())
            reader.fail(u"exdata"_s, u"应为 null"_s);
        return model;
    };
    return JsonReader::decode(json, read, error);
}
