#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The eight-digit day stamps ("yyyyMMdd") that name the daily log files.
namespace DateUtil {

QString formatDate(const QDateTime &dateTime);
// The local midnight of a "yyyyMMdd" text; nullopt unless the text is exactly eight digits
// forming a real date.
std::optional<QDateTime> getDateTime(const QString &text);

} // namespace DateUtil
