/*
 * Builds a user's calendar at read time by merging two sources, the orders they take part in and
 * their own custom schedules, and keeps weekly business hours beside it. Handlers first check that
 * the named user or schedule belongs to the session's user, then read or write the tables and
 * shape the rows into JSON. Both entry builders use the same member names, so their lists can be
 * joined and sorted as one. Times are stored in seconds since the epoch; only updated_ms is in
 * milliseconds. The demo data goes into the same two tables the handlers use.
 */
#include "calendarModule.h"

#include "core/sandboxContext.h"
#include "demoUsers.h"
#include "usersModule.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// The type text that marks a custom schedule; custom schedules belong to no goods category.
const QString kCustomType = u"自定义日程"_s;
constexpr qint64 kCustomCategory = -1;
// Counted in UTF-16 units on the trimmed title, as QString::size does, so a character outside the
// basic plane counts as two.
constexpr qint64 kMaxTitleLength = 100;

// Turns a stored avatar path into a full address. An empty path gets one of six default pictures
// picked by id, so a user keeps the same one: 10001 % 6 + 1 gives default-6.png and 20001 % 6 + 1
// gives default-4.png. Full http and https addresses pass unchanged.
QString absoluteUrl(const SandboxContext &context, const QString &stored, qint64 userId) {
    const QString path = stored.isEmpty() ? u"static/avatars/default-%1.png"_s.arg(userId % 6 + 1) : stored;
    if (path.startsWith(u"http://"_s) || path.startsWith(u"https://"_s))
        return path;
    // The two pieces are joined without a separator, so the base URL has to end with a slash; a
    // leading slash in the path is cut to avoid a double one.
    return context.baseUrl() + (path.startsWith(u'/') ? path.mid(1) : path);
}

// A user may only read and write their own calendar: the "user_id" they name must be theirs.
void requireSelf(const ApiCall &call, qint64 userId) {
    if (userId != call.userId())
        throw ApiError::forbidden(u"无权访问该用户的日程"_s);
}

// The custom schedule's owner, or notFound / forbidden.
void requireOwnSchedule(const ApiCall &call, qint64 id) {
    QSqlQuery row = runSql(call.db(), u"SELECT user_id FROM calendar_custom WHERE id = ?"_s, {id});
    // Existence is tested before ownership, so an unknown id answers notFound and someone else's
    // schedule answers forbidden.
    if (!row.next())
        throw ApiError::notFound(u"日程不存在"_s);
    if (row.value(0).toLongLong() != call.userId())
        throw ApiError::forbidden(u"只能修改自己的日程"_s);
}

// The CASE picks the participant who is not userId: for an order between seller 10001 and buyer
// 20001, the seller's calendar joins user 20001 and the buyer's joins 10001. An order whose other
// side has no users row drops out through the inner join.
QJsonArray orderEntries(const ApiCall &call, qint64 userId) {
    // Shoots of orders still on (in progress or completed); the other side is the entry's person.
    QSqlQuery rows = runSql(
        call.db(),
        u"SELECT o.id, o.begin_time, o.end_time, o.theme, o.goods_type_pid, o.type_name, o.location_name,"
        " u.id, u.name, u.avatar_url FROM orders o"
        " JOIN users u ON u.id = CASE WHEN o.seller_id = ? THEN o.buyer_id ELSE o.seller_id END"
        " WHERE (o.seller_id = ? OR o.buyer_id = ?) AND o.status IN (0, 1)"_s,
        {userId, userId, userId});
    QJsonArray entries;
    while (rows.next()) {
        const qint64 orderId = rows.value(0).toLongLong();
        const qint64 opposite = rows.value(7).toLongLong();
        // "target_id" is an order id here but a calendar_custom id in customEntries, so the two
        // can be equal without meaning the same thing. The chat id is built from the order id,
        // while custom entries leave it empty.
        entries.append(QJsonObject{
            {u"begin_time"_s, rows.value(1).toLongLong()},
            {u"end_time"_s, rows.value(2).toLongLong()},
            {u"subject"_s, rows.value(3).toString()},
            {u"opposite_uid"_s, opposite},
            {u"opposite_name"_s, rows.value(8).toString()},
            {u"opposite_avatar_url"_s, absoluteUrl(call.context(), rows.value(9).toString(), opposite)},
            {u"goods_type_pid"_s, rows.value(4).toLongLong()},
            {u"goods_type_name"_s, rows.value(5).toString()},
            {u"location"_s, rows.value(6).toString()},
            {u"target_id"_s, orderId},
            {u"chat_id"_s, u"@MLRD#%1"_s.arg(orderId)},
        });
    }
    return entries;
}

// Gives custom schedules the same members as order entries. The user appears as the entry's person
// even when other_user_id names somebody else.
QJsonArray customEntries(const ApiCall &call, qint64 userId) {
    // Looked up once, as all rows below belong to this user. If the user is not found, the entries
    // get an empty name and a default avatar.
    const std::optional<UserRecord> user = Users::find(call.db(), userId);
    QSqlQuery rows = runSql(call.db(),
                            u"SELECT id, begin_time, end_time, title, location FROM calendar_custom"
                            " WHERE user_id = ?"_s,
                            {userId});
    QJsonArray entries;
    while (rows.next()) {
        entries.append(QJsonObject{
            {u"begin_time"_s, rows.value(1).toLongLong()},
            {u"end_time"_s, rows.value(2).toLongLong()},
            {u"subject"_s, rows.value(3).toString()},
            {u"opposite_uid"_s, userId},
            {u"opposite_name"_s, user ? user->name : QString()},
            {u"opposite_avatar_url"_s,
             absoluteUrl(call.context(), user ? user->avatarUrl : QString(), userId)},
            {u"goods_type_pid"_s, kCustomCategory},
            {u"goods_type_name"_s, kCustomType},
            {u"location"_s, rows.value(4).toString()},
            {u"target_id"_s, rows.value(0).toLongLong()},
            {u"chat_id"_s, QString()},
        });
    }
    return entries;
}

// Sorts through a QList and builds a new array from it. The sort is stable, so entries that begin
// in the same second keep the order in which they came in.
QJsonArray sortedByBegin(QJsonArray entries) {
    QList<QJsonValue> list(entries.begin(), entries.end());
    std::stable_sort(list.begin(), list.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a[u"begin_time"_s].toInteger() < b[u"begin_time"_s].toInteger();
    });
    QJsonArray sorted;
    for (const QJsonValue &value : list)
        sorted.append(value);
    return sorted;
}

// Trims before both checks, so a title of blanks counts as empty and surrounding blanks do not
// count toward the limit. Callers must store the returned text, not the raw member.
QString checkedTitle(const JsonReader &body) {
    const QString title = body.string(u"title"_s).trimmed();
    if (title.isEmpty())
        throw ApiError::badRequest(u"日程名称不能为空"_s);
    if (title.size() > kMaxTitleLength)
        throw ApiError::badRequest(u"日程名称过长"_s);
    return title;
}

// One route creates, changes and deletes: "is_delete" 1 deletes, otherwise a body with "id"
// updates and one without inserts. Each path ends with the id of the schedule concerned, and all
// checks throw before the statement that writes.
ApiReply saveCustomCalendar(ApiCall &call) {
    const JsonReader &body = call.body();
    const std::optional<qint64> id = body.optionalInteger(u"id"_s);
    // Comes first so that a deletion needs nothing but the id. Ownership is taken from the stored
    // row, not from a "user_id" in the body.
    if (body.optionalInteger(u"is_delete"_s).value_or(0) == 1) {
        if (!id)
            throw ApiError::badRequest(u"缺少 id"_s);
        requireOwnSchedule(call, *id);
        runSql(call.db(), u"DELETE FROM calendar_custom WHERE id = ?"_s, {*id});
        return QJsonObject{{u"id"_s, *id}};
    }
    requireSelf(call, body.integer(u"user_id"_s));
    const qint64 begin = body.integer(u"begin_time"_s);
    const qint64 end = body.integer(u"end_time"_s);
    // The table has the same rule as a CHECK; testing it here gives the client a bad request
    // instead of a database error. Equal times are allowed.
    if (begin > end)
        throw ApiError::badRequest(u"开始时间不能晚于结束时间"_s);
    const QString title = checkedTitle(body);
    const qint64 other = body.integer(u"other_user_id"_s);
    const qint64 locationId = body.integer(u"location_id"_s);
    if (id) {
        // Needed besides requireSelf above: that one checks the user named in the body, this one
        // the owner of the row the id points to.
        requireOwnSchedule(call, *id);
        runSql(call.db(),
               u"UPDATE calendar_custom SET other_user_id = ?, location_id = ?, begin_time = ?, end_time = ?,"
               " title = ?, updated_ms = ? WHERE id = ?"_s,
               {other, locationId, begin, end, title, call.nowMs(), *id});
        return QJsonObject{{u"id"_s, *id}};
    }
    // The id column is left out, so SQLite assigns it and lastInsertId reads it back.
    QSqlQuery insert = runSql(call.db(),
                              u"INSERT INTO calendar_custom (user_id, other_user_id, location_id, location,"
                              " begin_time, end_time, title, updated_ms) VALUES (?, ?, ?, '', ?, ?, ?, ?)"_s,
                              {call.userId(), other, locationId, begin, end, title, call.nowMs()});
    return QJsonObject{{u"id"_s, insert.lastInsertId().toLongLong()}};
}

// Works in two passes, checking the whole list first and writing after that. Weekdays missing from
// the body keep their stored hours, an empty list changes nothing, and a weekday given twice ends
// up with the later values.
ApiReply saveRecurrence(ApiCall &call) {
    const JsonReader &body = call.body();
    requireSelf(call, body.integer(u"user_id"_s));
    struct Day {
        qint64 begin, end, dayOfWeek;
        bool inBusiness;
    };
    QList<Day> days;
    const QJsonArray recurrence = body.array(u"recurrence"_s);
    for (qsizetype index = 0; index < recurrence.size(); ++index) {
        if (!recurrence.at(index).isObject())
            throw ApiError::badRequest(u"recurrence[%1] 应为对象"_s.arg(index));
        const JsonReader day(recurrence.at(index).toObject(), u"recurrence[%1]"_s.arg(index));
        const qint64 dayOfWeek = day.integer(u"day_of_week"_s);
        // Same range as the CHECK on the table.
        if (dayOfWeek < 1 || dayOfWeek > 7)
            throw ApiError::badRequest(u"day_of_week 应为 1 到 7"_s);
        const qint64 begin = day.integer(u"begin_time"_s);
        const qint64 end = day.integer(u"end_time"_s);
        if (end < begin)
            throw ApiError::badRequest(u"结束时间不能早于开始时间"_s);
        const qint64 inBusiness = day.integer(u"is_in_business"_s);
        if (inBusiness != 0 && inBusiness != 1)
            throw ApiError::badRequest(u"is_in_business 应为 0 或 1"_s);
        days.append({begin, end, dayOfWeek, inBusiness == 1});
    }
    // All days or none: a refused day leaves the stored hours as they were.
    Transaction transaction(call.db());
    // The primary key on user and weekday turns a second save of the same day into an update, so
    // there is never more than one row per weekday.
    for (const Day &day : days) {
        runSql(call.db(),
               u"INSERT INTO calendar_recurrence (user_id, day_of_week, begin_time, end_time, is_in_business)"
               " VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id, day_of_week) DO UPDATE SET"
               " begin_time = excluded.begin_time, end_time = excluded.end_time,"
               " is_in_business = excluded.is_in_business"_s,
               {call.userId(), day.dayOfWeek, day.begin, day.end, day.inBusiness ? 1 : 0});
    }
    transaction.commit();
    return QJsonValue(QJsonValue::Null);
}

// Seconds of `time` on 2024-01-01 in China Standard Time: how clients store a time of day.
qint64 timeOfDay(int hour, int minute) {
    // The date and the zone are fixed, so a clock time gives the same number whatever the host's
    // time zone: 9:00 in China is 01:00 UTC and gives 1704070800, and 18:00 gives 1704103200.
    return QDateTime(QDate(2024, 1, 1), QTime(hour, minute), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
}

} // namespace

// The CHECKs repeat the rules the save handlers test. The primary key of calendar_recurrence is
// also the conflict target of saveRecurrence, so the two have to change together.
QList<Migration> CalendarModule::migrations() const {
    return {{u"CREATE TABLE calendar_custom (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES "
             u"users(id),"
             " other_user_id INTEGER NOT NULL, location_id INTEGER NOT NULL DEFAULT 0,"
             " location TEXT NOT NULL DEFAULT '', title TEXT NOT NULL, begin_time INTEGER NOT NULL,"
             " end_time INTEGER NOT NULL, updated_ms INTEGER NOT NULL, CHECK (begin_time <= end_time))"_s,
             u"CREATE INDEX calendar_custom_user ON calendar_custom (user_id)"_s,
             u"CREATE TABLE calendar_recurrence (user_id INTEGER NOT NULL REFERENCES users(id),"
             " day_of_week INTEGER NOT NULL CHECK (day_of_week BETWEEN 1 AND 7),"
             " begin_time INTEGER NOT NULL, end_time INTEGER NOT NULL,"
             " is_in_business INTEGER NOT NULL CHECK (is_in_business IN (0, 1)),"
             " PRIMARY KEY (user_id, day_of_week))"_s}};
}

// Every route needs a session. Those that take a "user_id" accept only the caller's own; the one
// that takes a "calendar_id" checks the owner of the row instead.
void CalendarModule::registerRoutes(Router &router) {
    router.get(
        u"mobileapp/user/calendar/get_user_calendar"_s, Access::Session, [](ApiCall &call) -> ApiReply {
            const qint64 userId = call.queryInteger(u"user_id"_s);
            requireSelf(call, userId);
            QJsonArray entries = orderEntries(call, userId);
            // Custom entries follow the order entries, and the stable sort keeps them behind an
            // order that begins at the same second.
            for (const QJsonValue &entry : customEntries(call, userId))
                entries.append(entry);
            QJsonArray recurrence;
            QSqlQuery rows = runSql(call.db(),
                                    u"SELECT begin_time, end_time, day_of_week FROM calendar_recurrence"
                                    " WHERE user_id = ? ORDER BY day_of_week"_s,
                                    {userId});
            while (rows.next())
                recurrence.append(QJsonObject{{u"begin_time"_s, rows.value(0).toLongLong()},
                                              {u"end_time"_s, rows.value(1).toLongLong()},
                                              {u"day_of_week"_s, rows.value(2).toLongLong()}});
            return QJsonObject{{u"calendar_info"_s, sortedByBegin(entries)},
                               {u"recurrence_info"_s, recurrence}};
        });
    router.get(u"mobileapp/user/calendar/get_custom_calendar_by_id"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 id = call.queryInteger(u"calendar_id"_s);
                   requireOwnSchedule(call, id);
                   QSqlQuery row = runSql(call.db(),
                                          u"SELECT id, begin_time, end_time, location_id, location,"
                                          " other_user_id, title FROM calendar_custom WHERE id = ?"_s,
                                          {id});
                   // requireOwnSchedule has just found this row, so the call only moves onto it
                   // and its result is not tested.
                   row.next();
                   return QJsonObject{{u"id"_s, row.value(0).toLongLong()},
                                      {u"begin_time"_s, row.value(1).toLongLong()},
                                      {u"end_time"_s, row.value(2).toLongLong()},
                                      {u"location_id"_s, row.value(3).toLongLong()},
                                      {u"location"_s, row.value(4).toString()},
                                      {u"other_user_id"_s, row.value(5).toLongLong()},
                                      {u"title"_s, row.value(6).toString()}};
               });
    router.post(u"mobileapp/user/calendar/save_custom_calendar"_s, Access::Session, saveCustomCalendar);
    router.get(u"mobileapp/user/calendar/get_user_edit_recurrence"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 userId = call.queryInteger(u"user_id"_s);
                   requireSelf(call, userId);
                   QSqlQuery rows =
                       runSql(call.db(),
                              u"SELECT day_of_week, begin_time, end_time, is_in_business"
                              " FROM calendar_recurrence WHERE user_id = ? ORDER BY day_of_week"_s,
                              {userId});
                   QJsonArray days;
                   // The flag leaves as a JSON boolean, while saveRecurrence takes it as the
                   // integer 0 or 1. A user without stored hours gets an empty array.
                   while (rows.next())
                       days.append(QJsonObject{{u"day_of_week"_s, rows.value(0).toLongLong()},
                                               {u"begin_time"_s, rows.value(1).toLongLong()},
                                               {u"end_time"_s, rows.value(2).toLongLong()},
                                               {u"is_in_business"_s, rows.value(3).toLongLong() == 1}});
                   return days;
               });
    router.post(u"mobileapp/user/calendar/save_custom_recurrence"_s, Access::Session, saveRecurrence);
}

// Can run again on a seeded database: rows that exist are skipped, so later edits to them survive.
// Both tables refer to users, so the demo seller has to be seeded first.
void CalendarModule::seedDemo(SandboxContext &context) {
    // The demo seller's own schedules, in the weeks of the demo orders (May 2025, China time).
    struct Schedule {
        // Fixed, because the conflict clause recognises a schedule from an earlier run by its id.
        qint64 id;
        // Day of the month, start time and length in minutes: 5, 14, 0, 90 runs from 14:00 to
        // 15:30 on 5 May.
        int day, hour, minute, minutes;
        const char16_t *title;
        const char16_t *location;
    };
    const Schedule schedules[] = {
        {9001, 5, 14, 0, 90, u"器材保养与电池充电", u"林间影像棚拍区"},
        {9002, 6, 10, 0, 60, u"客片精修交付检查", u""},
        {9003, 8, 13, 30, 120, u"新品套餐试拍", u"林间影像棚拍区"},
        {9004, 9, 10, 30, 60, u"工作室周会", u""},
        {9010, 9, 13, 30, 90, u"精修图初审", u"林间影像棚拍区"},
        {9011, 9, 16, 0, 60, u"客户电话回访", u""},
        {9005, 12, 15, 0, 90, u"场地踩点：良渚文化村", u"良渚文化村"},
        {9006, 14, 19, 0, 60, u"后期调色教程录制", u""},
        {9007, 16, 9, 30, 120, u"婚纱外景预约沟通", u""},
        {9008, 20, 14, 0, 60, u"工作室周会", u""},
        {9009, 23, 10, 0, 180, u"样片册排版", u""},
    };
    // A named zone keeps the demo times independent of the host's own time zone.
    const QTimeZone china("Asia/Shanghai");
    for (const Schedule &schedule : schedules) {
        // Seconds since the epoch; the end is added in the insert as minutes * 60. The first
        // schedule begins at 1746424800 and, 90 minutes being 5400 seconds, ends at 1746430200.
        const qint64 begin =
            QDateTime(QDate(2025, 5, schedule.day), QTime(schedule.hour, schedule.minute), china)
                .toSecsSinceEpoch();
        runSql(
            context.db(),
            u"INSERT INTO calendar_custom (id, user_id, other_user_id, location_id, location, title,"
            " begin_time, end_time, updated_ms) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
            {schedule.id, DemoUsers::sellerId, DemoUsers::sellerId, QString::fromUtf16(schedule.location),
             QString::fromUtf16(schedule.title), begin, begin + schedule.minutes * 60,
             context.clock().nowMs()});
    }
    // Weekdays count from Monday as 1, so 6 and 7 are the weekend with hours from 10 to 16; the
    // other days run from 9 to 18. All seven are stored as open.
    for (int day = 1; day <= 7; ++day) {
        const bool weekend = day >= 6;
        runSql(context.db(),
               u"INSERT INTO calendar_recurrence (user_id, day_of_week, begin_time, end_time, is_in_business)"
               " VALUES (?, ?, ?, ?, 1) ON CONFLICT DO NOTHING"_s,
               {DemoUsers::sellerId, day, timeOfDay(weekend ? 10 : 9, 0), timeOfDay(weekend ? 16 : 18, 0)});
    }
}

// Covers all users, with no session check. Both queries are ordered, so the same data gives the
// same dump.
QJsonObject CalendarModule::dumpState(SandboxContext &context) const {
    QJsonArray schedules;
    QSqlQuery rows =
        runSql(context.db(), u"SELECT id, user_id, title, begin_time, end_time FROM calendar_custom"
                             " ORDER BY id"_s);
    while (rows.next())
        schedules.append(QJsonObject{{u"id"_s, rows.value(0).toLongLong()},
                                     {u"userId"_s, rows.value(1).toLongLong()},
                                     {u"title"_s, rows.value(2).toString()},
                                     {u"beginTime"_s, rows.value(3).toLongLong()},
                                     {u"endTime"_s, rows.value(4).toLongLong()}});
    QJsonArray hours;
    QSqlQuery days = runSql(context.db(), u"SELECT user_id, day_of_week, begin_time, end_time, is_in_business"
                                          " FROM calendar_recurrence ORDER BY user_id, day_of_week"_s);
    while (days.next())
        hours.append(QJsonObject{{u"userId"_s, days.value(0).toLongLong()},
                                 {u"dayOfWeek"_s, days.value(1).toLongLong()},
                                 {u"beginTime"_s, days.value(2).toLongLong()},
                                 {u"endTime"_s, days.value(3).toLongLong()},
                                 {u"isInBusiness"_s, days.value(4).toLongLong() == 1}});
    return {{u"customSchedules"_s, schedules}, {u"businessHours"_s, hours}};
}
