#pragma once

#include "models/calendar/calendarData.h"
#include "models/common/replyEnvelope.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// The typed replies of the calendar endpoints. A reply that does not decode (a missing member, a
// wrong type) is refused as a whole; `error` then names the member.

// The calendar list: its "exdata" must be null.
struct UserCalendarListModel : ReplyModel<UserCalendarListInfo> {
    static std::optional<UserCalendarListModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

// One custom schedule: its "token" may be null (read as empty: nothing to renew).
struct SingleCustomCalendarModel : ReplyModel<SingleCustomCalendarData> {
    static std::optional<SingleCustomCalendarModel> fromJson(const QJsonObject &json,
                                                             QString *error = nullptr);
    QJsonObject toJson() const;
};

// The business hours, in the order the backend keeps them.
struct EditRecurrenceModel : ReplyModel<QList<EditRecurrenceData>> {
    static std::optional<EditRecurrenceModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};
