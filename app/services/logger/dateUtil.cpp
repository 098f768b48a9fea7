/*
 * Turns moments into eight-digit local day stamps and back; a stamp read back gives the start of
 * that day.
 */
#include "services/logger/dateUtil.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString DateUtil::formatDate(const QDateTime &dateTime) {
    return dateTime.toLocalTime().toString(u"yyyyMMdd"_s);
}

std::optional<QDateTime> DateUtil::getDateTime(const QString &text) {
    static const QRegularExpression eightDigits(u"^\\d{8}$"_s);
    if (!eightDigits.match(text).hasMatch())
        return std::nullopt;
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    // Eight digits may still name no day: "20230230" gives month 2, day 30 and is refused.
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay();
}
