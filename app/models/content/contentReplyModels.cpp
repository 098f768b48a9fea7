#include "models/content/contentReplyModels.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

template <typename Model, typename ReadData>
std::optional<Model> decodeModel(const QJsonObject &json, ReadData readData, QString *error) {
    const auto read = [&readData](JsonReader &reader) {
        Model model;
        model.code = reader.required<int>(u"code"_s);
        model.data = readData(reader);
        model.exdata = reader.value(u"exdata"_s);
        reader.absentOrNull(u"exdata"_s);
        model.message = reader.required<QString>(u"message"_s);
        model.time = reader.required<qint64>(u"time"_s);
        model.token = reader.required<QString>(u"token"_s);
        return model;
    };
    return JsonReader::decode(json, read, error);
}

template <typename Record> auto listReader() {
    return [](JsonReader &reader) { return reader.list(u"data"_s, &Record::read); };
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

} // namespace

std::optional<ContentWaterfallModel> ContentWaterfallModel::fromJson(const QJsonObject &json,
                                                                     QString *error) {
    return decodeModel<ContentWaterfallModel>(json, listReader<ContentWaterfallData>(), error);
}
QJsonObject ContentWaterfallModel::toJson() const {
    return envelope(*this, encodeList(data));
}

std::optional<InitEditContentInfoModel> InitEditContentInfoModel::fromJson(const QJsonObject &json,
                                                                           QString *error) {
    const auto data = [](JsonReader &reader) {
        return reader.record(u"data"_s, &InitEditContentInfoData::read);
    };
    return decodeModel<InitEditContentInfoModel>(json, data, error);
}
QJsonObject InitEditContentInfoModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<ContentTopicListModel> ContentTopicListModel::fromJson(const QJsonObject &json,
                                                                     QString *error) {
    return decodeModel<ContentTopicListModel>(json, listReader<ContentTopicListData>(), error);
}
QJsonObject ContentTopicListModel::toJson() const {
    return envelope(*this, encodeList(data));
}

std::optional<SearchUserListModel> SearchUserListModel::fromJson(const QJsonObject &json, QString *error) {
    return decodeModel<SearchUserListModel>(json, listReader<SearchUserListData>(), error);
}
QJsonObject SearchUserListModel::toJson() const {
    return envelope(*this, encodeList(data));
}
