/*
 * Decodes the order replies and writes them back. Each fromJson picks a payload reader, readObject
 * for a single record or readList for a list, and hands it to decodeModel, which runs the shared
 * envelope reader inside JsonReader::decode. On the way out toJson encodes the payload first and
 * envelope() wraps it. A model's reader and encoder must agree on the payload's shape, object or
 * array.
 */
#include "models/order/orderReplyModels.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

template <typename Record> Record readObject(JsonReader &reader, const QString &key) {
    return reader.record(key, &Record::read);
}

template <typename Record> QList<Record> readList(JsonReader &reader, const QString &key) {
    return reader.list(key, &Record::read);
}

// An empty list becomes an empty array, not null, so readList meets an array again on the way
// back.
template <typename Record> QJsonArray encodeList(const QList<Record> &records) {
    QJsonArray array;
    for (const Record &record : records)
        array.append(record.toJson());
    return array;
}

// `data` arrives already encoded, as an object or an array, so one template serves both shapes.
template <typename Model> QJsonObject envelope(const Model &model, const QJsonValue &data) {
    return {{u"code"_s, model.code},       {u"data"_s, data},       {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, model.message}, {u"time"_s, model.time}, {u"token"_s, model.token}};
}

// The payload type is taken from the model's own member: for ManageOrderListModel,
// decltype(Model::data) is a QList of ManageOrderData.
template <typename Model, typename ReadData>
std::optional<Model> decodeModel(const QJsonObject &json, ReadData readData, QString *error) {
    using Reply = ReplyModel<decltype(Model::data)>;
    const auto read = [&readData](JsonReader &reader) {
        Model model;
        // Reply::read returns the base type, so its result is assigned to the model's base part;
        // the models add no fields, so this fills them whole.
        static_cast<Reply &>(model) = Reply::read(reader, readData);
        return model;
    };
    return JsonReader::decode(json, read, error);
}

} // namespace

std::optional<ManageOrderListModel> ManageOrderListModel::fromJson(const QJsonObject &json, QString *error) {
    return decodeModel<ManageOrderListModel>(json, &readList<ManageOrderData>, error);
}
QJsonObject ManageOrderListModel::toJson() const {
    return envelope(*this, encodeList(data));
}

std::optional<SimpleOrderInfoModel> SimpleOrderInfoModel::fromJson(const QJsonObject &json, QString *error) {
    return decodeModel<SimpleOrderInfoModel>(json, &readObject<SimpleOrderInfoData>, error);
}
QJsonObject SimpleOrderInfoModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<OnlyOrderPhaseModel> OnlyOrderPhaseModel::fromJson(const QJsonObject &json, QString *error) {
    return decodeModel<OnlyOrderPhaseModel>(json, &readObject<OnlyOrderPhaseData>, error);
}
QJsonObject OnlyOrderPhaseModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<ServiceLimitModel> ServiceLimitModel::fromJson(const QJsonObject &json, QString *error) {
    return decodeModel<ServiceLimitModel>(json, &readObject<ServiceLimitData>, error);
}
QJsonObject ServiceLimitModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<RefinedPicListModel> RefinedPicListModel::fromJson(const QJsonObject &json, QString *error) {
    return decodeModel<RefinedPicListModel>(json, &readList<RefinedPicListData>, error);
}
QJsonObject RefinedPicListModel::toJson() const {
    return envelope(*this, encodeList(data));
}
