/*
 * Reads the storage usage reply into nested records and writes it back under the same keys. The
 * model's read covers the envelope and hands "data" to the record below it, which in turn reads
 * each usage item; all of them report into one shared failure, so a bad item refuses the whole
 * reply. Each read and its toJson must keep the same keys, or written JSON no longer decodes.
 */
#include "models/cloudSpace/cloudSpaceInfoModel.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

CloudSpaceDetailData CloudSpaceDetailData::read(JsonReader &reader) {
    CloudSpaceDetailData detail;
    detail.totalSize = reader.required<qint64>(u"total_size"_s);
    detail.targetType = reader.required<qint64>(u"target_type"_s);
    detail.targetId = reader.required<qint64>(u"target_id"_s);
    detail.title = reader.required<QString>(u"title"_s);
    detail.updatetime = reader.required<qint64>(u"updatetime"_s);
    return detail;
}

QJsonObject CloudSpaceDetailData::toJson() const {
    return {{u"total_size"_s, totalSize},
            {u"target_type"_s, targetType},
            {u"target_id"_s, targetId},
            {u"title"_s, title},
            {u"updatetime"_s, updatetime}};
}

CloudSpaceInfoData CloudSpaceInfoData::read(JsonReader &reader) {
    CloudSpaceInfoData info;
    info.contentFileSize = reader.required<qint64>(u"contentFileSize"_s);
    info.orderFileSize = reader.required<qint64>(u"orderFileSize"_s);
    // An empty array is fine, but the member must be there. The first bad item ends the list, and
    // the partly filled record is dropped by decode at the end.
    info.spaceDetail = reader.list(u"spaceDetail"_s, &CloudSpaceDetailData::read);
    info.totalSpaceSize = reader.required<qint64>(u"totalSpaceSize"_s);
    // The only member read as a real number; a whole number such as 3 is accepted too.
    info.monthCloudExpense = reader.required<double>(u"monthCloudExpense"_s);
    return info;
}

QJsonObject CloudSpaceInfoData::toJson() const {
    QJsonArray details;
    for (const CloudSpaceDetailData &detail : spaceDetail)
        details.append(detail.toJson());
    return {{u"contentFileSize"_s, contentFileSize},
            {u"orderFileSize"_s, orderFileSize},
            {u"spaceDetail"_s, details},
            {u"totalSpaceSize"_s, totalSpaceSize},
            {u"monthCloudExpense"_s, monthCloudExpense}};
}

std::optional<CloudSpaceInfoModel> CloudSpaceInfoModel::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &CloudSpaceInfoModel::read, error);
}

CloudSpaceInfoModel CloudSpaceInfoModel::read(JsonReader &reader) {
    CloudSpaceInfoModel model;
    model.code = reader.required<qint64>(u"code"_s);
    model.data = reader.record(u"data"_s, &CloudSpaceInfoData::read);
    reader.absentOrNull(u"exdata"_s);
    model.message = reader.required<QString>(u"message"_s);
    model.time = reader.required<qint64>(u"time"_s);
    // A null token becomes empty, while a missing key still fails.
    model.token = reader.nullable<QString>(u"token"_s).value_or(QString());
    return model;
}

QJsonObject CloudSpaceInfoModel::toJson() const {
    // A token that came as null goes out as an empty string, which reads back to the same model.
    return {{u"code"_s, code},       {u"data"_s, data.toJson()}, {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, message}, {u"time"_s, time},          {u"token"_s, token}};
}
