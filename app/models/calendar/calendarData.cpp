/*
 * Maps calendar records between JSON and plain structs, one key per member. The read() functions
 * pull values from a JsonReader and the matching toJson() writes the same keys back, so a key
 * changed on one side must change on the other. UserCalendarListInfo combines two of the records
 * into lists, while AddRecurrenceModel and SaveCustomCalendarRequest are only written here.
 * Failures stay with the reader: read() returns its struct either way, and JsonReader::decode
 * turns the outcome into an optional.
 */
#include "models/calendar/calendarData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

std::optional<UserCalendarData> UserCalendarData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &UserCalendarData::read, error);
}

// All members are required, the texts included, so an entry that lacks one is an error and is not
// filled with defaults.
UserCalendarData UserCalendarData::read(JsonReader &reader) {
    UserCalendarData entry;
    entry.beginTime = reader.required<qint64>(u"begin_time"_s);
    entry.endTime = reader.required<qint64>(u"end_time"_s);
    entry.subject = reader.required<QString>(u"subject"_s);
    entry.oppositeUid = reader.required<qint64>(u"opposite_uid"_s);
    entry.oppositeName = reader.required<QString>(u"opposite_name"_s);
    entry.oppositeAvatarUrl = reader.required<QString>(u"opposite_avatar_url"_s);
    entry.goodsTypePid = reader.required<qint64>(u"goods_type_pid"_s);
    entry.goodsTypeName = reader.required<QString>(u"goods_type_name"_s);
    entry.location = reader.required<QString>(u"location"_s);
    entry.targetId = reader.required<qint64>(u"target_id"_s);
    entry.chatId = reader.required<QString>(u"chat_id"_s);
    return entry;
}

QJsonObject UserCalendarData::toJson() const {
    return {{u"begin_time"_s, beginTime},
            {u"end_time"_s, endTime},
            {u"subject"_s, subject},
            {u"opposite_uid"_s, oppositeUid},
            {u"opposite_name"_s, oppositeName},
            {u"opposite_avatar_url"_s, oppositeAvatarUrl},
            {u"goods_type_pid"_s, goodsTypePid},
            {u"goods_type_name"_s, goodsTypeName},
            {u"location"_s, location},
            {u"target_id"_s, targetId},
            {u"chat_id"_s, chatId}};
}

UserRecurrenceData UserRecurrenceData::read(JsonReader &reader) {
    UserRecurrenceData day;
    day.beginTime = reader.required<qint64>(u"begin_time"_s);
    day.endTime = reader.required<qint64>(u"end_time"_s);
    day.dayOfWeek = reader.required<int>(u"day_of_week"_s);
    return day;
}

QJsonObject UserRecurrenceData::toJson() const {
    return {{u"begin_time"_s, beginTime}, {u"end_time"_s, endTime}, {u"day_of_week"_s, dayOfWeek}};
}

// The second key is recurrence_info although the member is called recurrenceData. List elements go
// through the same read() that serves a single record, so both keep one format.
UserCalendarListInfo UserCalendarListInfo::read(JsonReader &reader) {
    UserCalendarListInfo info;
    info.calendarInfo = reader.list(u"calendar_info"_s, &UserCalendarData::read);
    info.recurrenceData = reader.list(u"recurrence_info"_s, &UserRecurrenceData::read);
    return info;
}

// Both keys are written even when a list is empty, as an empty array, because read() asks for
// both. Elements keep their order.
QJsonObject UserCalendarListInfo::toJson() const {
    QJsonArray entries;
    for (const UserCalendarData &entry : calendarInfo)
        entries.append(entry.toJson());
    QJsonArray recurrence;
    for (const UserRecurrenceData &day : recurrenceData)
        recurrence.append(day.toJson());
    return {{u"calendar_info"_s, entries}, {u"recurrence_info"_s, recurrence}};
}

SingleCustomCalendarData SingleCustomCalendarData::read(JsonReader &reader) {
    SingleCustomCalendarData schedule;
    schedule.id = reader.required<qint64>(u"id"_s);
    schedule.beginTime = reader.required<qint64>(u"begin_time"_s);
    schedule.endTime = reader.required<qint64>(u"end_time"_s);
    schedule.locationId = reader.required<qint64>(u"location_id"_s);
    schedule.location = reader.required<QString>(u"location"_s);
    schedule.otherUserId = reader.required<qint64>(u"other_user_id"_s);
    schedule.title = reader.required<QString>(u"title"_s);
    return schedule;
}

QJsonObject SingleCustomCalendarData::toJson() const {
    return {{u"id"_s, id},
            {u"begin_time"_s, beginTime},
            {u"end_time"_s, endTime},
            {u"location_id"_s, locationId},
            {u"location"_s, location},
            {u"other_user_id"_s, otherUserId},
            {u"title"_s, title}};
}

// Asks for is_in_business on top of the three members UserRecurrenceData reads, so the output of
// UserRecurrenceData::toJson() lacks a key needed here.
EditRecurrenceData EditRecurrenceData::read(JsonReader &reader) {
    EditRecurrenceData day;
    day.dayOfWeek = reader.required<int>(u"day_of_week"_s);
    day.beginTime = reader.required<qint64>(u"begin_time"_s);
    day.endTime = reader.required<qint64>(u"end_time"_s);
    day.isInBusiness = reader.required<bool>(u"is_in_business"_s);
    return day;
}

QJsonObject EditRecurrenceData::toJson() const {
    return {{u"day_of_week"_s, dayOfWeek},
            {u"begin_time"_s, beginTime},
            {u"end_time"_s, endTime},
            {u"is_in_business"_s, isInBusiness}};
}

// Writes the same four keys as EditRecurrenceData::toJson(); a renamed key has to change in both.
QJsonObject AddRecurrenceModel::toJson() const {
    return {{u"begin_time"_s, beginTime},
            {u"end_time"_s, endTime},
            {u"day_of_week"_s, dayOfWeek},
            {u"is_in_business"_s, isInBusiness}};
}

QJsonObject SaveCustomCalendarRequest::toJson() const {
    QJsonObject body{{u"user_id"_s, userId},         {u"other_user_id"_s, otherUserId},
                     {u"location_id"_s, locationId}, {u"begin_time"_s, beginTime},
                     {u"end_time"_s, endTime},       {u"title"_s, title}};
    // Tests whether an id is present, not its value: an id of 0 is still sent, and without one the
    // body has no id key at all, not a null.
    if (id)
        body.insert(u"id"_s, *id);
    return body;
}
