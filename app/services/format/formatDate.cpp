#include "services/format/formatDate.h"

#include <QDate>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

QString FormatDate::int2DateTime(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

qint64 FormatDate::dateTime2Int(const QDateTime &dateTime) {
    // C++ integer division truncates toward zero, which is the rule the backend expects.
    return dateTime.toMSecsSinceEpoch() / 1000;
}

QString FormatDate::dateTime2Str(const QDateTime &dateTime) {
    return dateTime.toString(u"yyyy年MM月dd日 HH:mm"_s);
}

qint64 FormatDate::detailTime2Int(std::optional<int> hour, std::optional<int> minute) {
    if (!hour || !minute)
        return 0;
    const QDate day(2024, 1, 1);
    const QTime time(*hour, *minute);
    if (time.isValid())
        return QDateTime(day, time).toSecsSinceEpoch();
    // Out-of-range values carry over like a calendar does (24:00 is midnight of 2 January), so a
    // picker that hands over such a value still yields a well-defined instant.
    const qint64 totalMinutes = qint64(*hour) * 60 + *minute;
    const qint64 days = totalMinutes >= 0 ? totalMinutes / 1440 : -((-totalMinutes + 1439) / 1440);
    const qint64 minuteOfDay = totalMinutes - days * 1440;
    return QDateTime(day.addDays(days), QTime(int(minuteOfDay / 60), int(minuteOfDay % 60)))
        .toSecsSinceEpoch();
}
