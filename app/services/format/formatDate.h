#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// Conversions between the backend's instants (whole seconds since 1970-01-01T00:00:00Z) and the
// local date-time texts the pages show.
class FormatDate {
public:
    // "yyyy-MM-dd HH:mm" in local time.
    static QString int2DateTime(qint64 seconds);
    // Whole seconds since the epoch, truncated toward zero (so instants before 1970 round up).
    static qint64 dateTime2Int(const QDateTime &dateTime);
    // "yyyy年MM月dd日 HH:mm", in the time zone the date-time carries.
    static QString dateTime2Str(const QDateTime &dateTime);
    // Seconds since the epoch of hour:minute on 2024-01-01, local time; 0 when either is missing.
    // The schedule editor stores business hours this way, independent of today's date.
    static qint64 detailTime2Int(std::optional<int> hour, std::optional<int> minute);
};
