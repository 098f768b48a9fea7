#include "models/order/orderReplyModels.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

template <typename Record> std::optional<Record> decodeObject(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    return Record::fromJson(value.toObject());
}

template <typename Record> std::optional<QList<Record>> decodeList(const QJsonValue &value) {
    if (!value.isArray())
        return std::nullopt;
    QList<Record> records;
    const QJsonArray array = value.toArray();
    records.reserve(array.size());
    for (const QJsonValue &item : array) {
        std::optional<Record> record = decodeObject<Record>(item);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

template <typename Record> QJsonArray encodeList(const QList<Record> &records) {
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

template <typename Model> QJsonObject envelope(const Model &model, const QJsonValue &data) {
    return {{u"code"_s, model.code},       {u"data"_s, data},       {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, model.message}, {u"time"_s, model.time}, {u"token"_s, model.token}};
}

template <typename Model, typename Data>
std::optional<Model> decodeModel(const QJsonObject &json, std::optional<Data> (*decode)(const QJsonValue &)) {
    std::optional<ReplyModel<Data>> base = ReplyModel<Data>::fromJson(json, decode);
    if (!base)
        return std::nullopt;
    Model model;
    static_cast<ReplyModel<Data> &>(model) = std::move(*base);
    return model;
}

} // namespace

std::optional<ManageOrderListModel> ManageOrderListModel::fromJson(const QJsonObject &json) {
    return decodeModel<ManageOrderListModel>(json, &decodeList<ManageOrderData>);
}
QJsonObject ManageOrderListModel::toJson() const {
    return envelope(*this, encodeList(data));
}

std::optional<SimpleOrderInfoModel> SimpleOrderInfoModel::fromJson(const QJsonObject &json) {
    return decodeModel<SimpleOrderInfoModel>(json, &decodeObject<SimpleOrderInfoData>);
}
QJsonObject SimpleOrderInfoModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<OnlyOrderPhaseModel> OnlyOrderPhaseModel::fromJson(const QJsonObject &json) {
    return decodeModel<OnlyOrderPhaseModel>(json, &decodeObject<OnlyOrderPhaseData>);
}
QJsonObject OnlyOrderPhaseModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<ServiceLimitModel> ServiceLimitModel::fromJson(const QJsonObject &json) {
    return decodeModel<ServiceLimitModel>(json, &decodeObject<ServiceLimitData>);
}
QJsonObject ServiceLimitModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<RefinedPicListModel> RefinedPicListModel::fromJson(const QJsonObject &json) {
    return decodeModel<RefinedPicListModel>(json, &decodeList<RefinedPicListData>);
}
QJsonObject RefinedPicListModel::toJson() const {
    return envelope(*this, encodeList(data));
}
