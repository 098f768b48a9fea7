/*
 * Turns the calendar endpoints' replies into typed models and back into JSON. Each fromJson gives
 * decodeModel a function for its own "data" member and the envelope rules of its endpoint;
 * decodeModel then reads the reply through one JsonReader, so a failure in the data or the
 * envelope refuses it as a whole. The toJson methods convert the data and leave the other members
 * to envelope.
 */
#include "models/calendar/calendarReplyModels.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// The defaults leave "exdata" free and demand a token, so a caller names only where its endpoint
// departs from that.
struct EnvelopeRules {
    bool exdataMustBeNull = false;
    bool tokenMayBeNull = false;
};

// The envelope read member by member (rather than through ReplyEnvelope) because the calendar
// endpoints differ from the common form: one must carry a null "exdata", one may send a null
// "token".
template <typename Model, typename ReadData>
std::optional<Model> decodeModel(const QJsonObject &json, ReadData readData, EnvelopeRules rules,
                                 QString *error) {
    const auto read = [&](JsonReader &reader) {
        Model model;
        // Reading goes on after a failure but only the first is kept, so this order decides the
        // report: a reply lacking both "code" and "time" is refused for "code".
        model.code = reader.required<int>(u"code"_s);
        model.data = readData(reader);
        model.exdata = reader.value(u"exdata"_s);
        if (rules.exdataMustBeNull)
            reader.absentOrNull(u"exdata"_s);
        model.message = reader.required<QString>(u"message"_s);
        model.time = reader.required<qint64>(u"time"_s);
        // Even where null is allowed the key must be there: a null token reads as empty, a missing
        // one fails.
        model.token = rules.tokenMayBeNull ? reader.nullable<QString>(u"token"_s).value_or(QString())
                                           : reader.required<QString>(u"token"_s);
        return model;
    };
    return JsonReader::decode(json, read, error);
}

template <typename Model> QJsonObject envelope(const Model &model, const QJsonValue &data) {
    return {{u"code"_s, model.code},       {u"data"_s, data},       {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, model.message}, {u"time"_s, model.time}, {u"token"_s, model.token}};
}

} // namespace

std::optional<UserCalendarListModel> UserCalendarListModel::fromJson(const QJsonObject &json,
                                                                     QString *error) {
    const auto data = [](JsonReader &reader) {
        return reader.record(u"data"_s, &UserCalendarListInfo::read);
    };
    return decodeModel<UserCalendarListModel>(json, data, {.exdataMustBeNull = true}, error);
}

QJsonObject UserCalendarListModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<SingleCustomCalendarModel> SingleCustomCalendarModel::fromJson(const QJsonObject &json,
                                                                             QString *error) {
    const auto data = [](JsonReader &reader) {
        return reader.record(u"data"_s, &SingleCustomCalendarData::read);
    };
    return decodeModel<SingleCustomCalendarModel>(json, data, {.tokenMayBeNull = true}, error);
}

QJsonObject SingleCustomCalendarModel::toJson() const {
    return envelope(*this, data.toJson());
}

std::optional<EditRecurrenceModel> EditRecurrenceModel::fromJson(const QJsonObject &json, QString *error) {
    const auto data = [](JsonReader &reader) { return reader.list(u"data"_s, &EditRecurrenceData::read); };
    return decodeModel<EditRecurrenceModel>(json, data, {}, error);
}

QJsonObject EditRecurrenceModel::toJson() const {
    QJsonArray days;
    // The days keep their order, and no days gives an empty array, not a null.
    for (const EditRecurrenceData &day : data)
        days.append(day.toJson());
    return envelope(*this, days);
}
