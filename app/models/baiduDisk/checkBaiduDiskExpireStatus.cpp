/*
 * Decodes the status reply by combining the shared envelope reader with the authorisation record's
 * own read().
 */
#include "models/baiduDisk/checkBaiduDiskExpireStatus.h"

using namespace Qt::StringLiterals;

std::optional<CheckBaiduDiskExpireStatusModel>
CheckBaiduDiskExpireStatusModel::fromJson(const QJsonObject &json, QString *error) {
    const auto read = [](JsonReader &reader) {
        CheckBaiduDiskExpireStatusModel model;
        // Assigned through a base reference because the envelope's read() yields the base type,
        // not this derived model.
        static_cast<ReplyModel<CheckBaiduDiskExpireStatus> &>(model) =
            ReplyModel<CheckBaiduDiskExpireStatus>::read(reader, [](JsonReader &r, const QString &key) {
                return r.record(key, &CheckBaiduDiskExpireStatus::read);
            });
        reader.absentOrNull(u"exdata"_s);
        return model;
    };
    return JsonReader::decode(json, read, error);
}
