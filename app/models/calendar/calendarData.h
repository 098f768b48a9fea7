#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonReader;

// The type text that marks a seller's own schedule: the only calendar entries the user may
// change or delete.
inline constexpr char16_t customScheduleType[] = u"自定义日程";

// One calendar entry: a shoot or other dated commitment the backend derives from orders and
// chats, or one of the seller's custom schedules. Times are whole seconds since the epoch.
// Every member is required.
struct UserCalendarData {
    qint64 beginTime = 0;
    qint64 endTime = 0;
    QString subject;
    qint64 oppositeUid = 0; // the user on the other side; the seller for custom schedules
    QString oppositeName;
    QString oppositeAvatarUrl;
    qint64 goodsTypePid = 0; // top-level goods category: chooses the colour
    QString goodsTypeName;   // the type text; customScheduleType for a custom schedule
    QString location;
    qint64 targetId = 0; // the underlying record; for a custom schedule its calendar id
    QString chatId;      // read, not used

    bool isCustomSchedule() const { return goodsTypeName == customScheduleType; }

    static std::optional<UserCalendarData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static UserCalendarData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const UserCalendarData &) const = default;
};

// One weekday of the business hours as the calendar list reports it; decoded, not shown.
struct UserRecurrenceData {
    qint64 beginTime = 0;
    qint64 endTime = 0;
    int dayOfWeek = 0;

    static UserRecurrenceData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const UserRecurrenceData &) const = default;
};

struct UserCalendarListInfo {
    QList<UserCalendarData> calendarInfo;
    QList<UserRecurrenceData> recurrenceData;

    static UserCalendarListInfo read(JsonReader &reader);
    QJsonObject toJson() const;
};

// One custom schedule as the editor loads it.
struct SingleCustomCalendarData {
    qint64 id = 0;
    qint64 beginTime = 0;
    qint64 endTime = 0;
    qint64 locationId = 0;
    QString location;
    qint64 otherUserId = 0;
    QString title;

    static SingleCustomCalendarData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const SingleCustomCalendarData &) const = default;
};

// One weekday of the business hours as the editor loads them. Only the local hour and minute of
// the two instants count.
struct EditRecurrenceData {
    int dayOfWeek = 0; // 1 Monday … 7 Sunday
    qint64 beginTime = 0;
    qint64 endTime = 0;
    bool isInBusiness = true;

    static EditRecurrenceData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const EditRecurrenceData &) const = default;
};

// What "save_custom_calendar" gets to create or change a custom schedule; `id` only when changing.
struct SaveCustomCalendarRequest {
    qint64 userId = 0;
    qint64 otherUserId = 0;
    qint64 locationId = 0;
    qint64 beginTime = 0;
    qint64 endTime = 0;
    QString title;
    std::optional<qint64> id;

    QJsonObject toJson() const;
};

// One weekday of the business hours as the editor saves them: the times of day as the instants of
// that local time on 2024-01-01, and the mode as 1 or 0 (a number, although replies carry a bool).
struct AddRecurrenceModel {
    qint64 beginTime = 0;
    qint64 endTime = 0;
    int dayOfWeek = 0;
    int isInBusiness = 1;

    QJsonObject toJson() const;
    bool operator==(const AddRecurrenceModel &) const = default;
};
