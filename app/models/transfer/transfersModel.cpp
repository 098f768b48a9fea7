#include "models/transfer/transfersModel.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

namespace {

QJsonValue orNull(const std::optional<QString> &value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject BaiduTransferTask::toJson() const {
    return QJsonObject{
        {u"accessToken"_s, accessToken},
        {u"orderDirName"_s, orderDirName ? QJsonValue(*orderDirName) : QJsonValue(QJsonValue::Null)},
        {u"isRefinedPic"_s, isRefinedPic ? QJsonValue(*isRefinedPic) : QJsonValue(QJsonValue::Null)},
    };
}

BaiduTransferTask BaiduTransferTask::read(JsonReader &reader) {
    BaiduTransferTask task;
    task.accessToken = reader.required<QString>(u"accessToken"_s);
    task.orderDirName = reader.optional<QString>(u"orderDirName"_s);
    task.isRefinedPic = reader.optional<bool>(u"isRefinedPic"_s);
    return task;
}

bool TransfersModel::sameTransfer(const TransfersModel &other) const {
    return orderId == other.orderId && path == other.path && isUpload == other.isUpload && id == other.id;
}

QJsonObject TransfersModel::toJson() const {
    return QJsonObject{
        {u"id"_s, id},
        {u"isBaiduDisk"_s, isBaiduDisk},
        {u"orderId"_s, orderId},
        {u"title"_s, title},
        {u"path"_s, path},
        {u"savePath"_s, savePath},
        {u"status"_s, status},
        {u"imgSize"_s, imgSize},
        {u"imgWidth"_s, imgWidth},
        {u"imgHeight"_s, imgHeight},
        {u"imgSent"_s, imgSent},
        {u"modifyTime"_s, orNull(modifyTime)},
        {u"isUpload"_s, isUpload},
        {u"assetId"_s, orNull(assetId)},
        {u"compressedImgUrl"_s, orNull(compressedImgUrl)},
        {u"baiduTask"_s, baiduTask ? QJsonValue(baiduTask->toJson()) : QJsonValue(QJsonValue::Null)},
        {u"needWatermark"_s, needWatermark},
    };
}

TransfersModel TransfersModel::read(JsonReader &reader) {
    TransfersModel model;
    model.id = reader.required<QString>(u"id"_s);
    model.isBaiduDisk = reader.required<bool>(u"isBaiduDisk"_s);
    model.orderId = reader.required<qint64>(u"orderId"_s);
    model.title = reader.required<QString>(u"title"_s);
    model.path = reader.required<QString>(u"path"_s);
    model.savePath = reader.required<QString>(u"savePath"_s);
    model.status = reader.required<int>(u"status"_s);
    if (reader.ok() && (model.status < TransferStatus::waiting || model.status > TransferStatus::failed))
        reader.fail(u"status"_s, u"取值无效"_s);
    model.imgSize = reader.required<qint64>(u"imgSize"_s);
    model.imgWidth = reader.required<qint64>(u"imgWidth"_s);
    model.imgHeight = reader.required<qint64>(u"imgHeight"_s);
    model.imgSent = reader.required<qint64>(u"imgSent"_s);
    model.modifyTime = reader.optional<QString>(u"modifyTime"_s);
    model.isUpload = reader.required<bool>(u"isUpload"_s);
    model.assetId = reader.optional<QString>(u"assetId"_s);
    model.compressedImgUrl = reader.optional<QString>(u"compressedImgUrl"_s);
    model.baiduTask = reader.optionalRecord(u"baiduTask"_s, &BaiduTransferTask::read);
    model.needWatermark = reader.optional<bool>(u"needWatermark"_s).value_or(false);
    return model;
}

std::optional<TransfersModel> TransfersModel::fromJson(const QJsonValue &json, QString *error) {
    return JsonReader::decode(json, &TransfersModel::read, error);
}

QJsonArray TransfersModel::listToJson(const QList<TransfersModel> &list) {
    QJsonArray array;
    for (const TransfersModel &model : list)
        array.append(model.toJson());
    return array;
}

QList<TransfersModel> TransfersModel::listFromJson(const QJsonArray &array, QStringList *errors) {
    QList<TransfersModel> list;
    list.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        QString error;
        std::optional<TransfersModel> model = fromJson(array.at(index), &error);
        if (model)
            list.append(std::move(*model));
        else if (errors)
            errors->append(u"[%1] "_s.arg(index) + error);
    }
    return list;
}
