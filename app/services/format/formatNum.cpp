/*
 * Picks the unit by range and divides by 1024 once per step: 1536 gives "1.50 MB".
 */
#include "services/format/formatNum.h"

using namespace Qt::Literals::StringLiterals;

QString FormatNum::formatFileSize(qint64 kilobytes) {
    if (kilobytes < 1024)
        return QString::number(kilobytes) + u" KB"_s;
    if (kilobytes > 1048575)
        return QString::number(double(kilobytes) / 1024 / 1024, 'f', 2) + u" GB"_s;
    // Rounding can reach the next unit's limit: 1048575 gives "1024.00 MB".
    return QString::number(double(kilobytes) / 1024, 'f', 2) + u" MB"_s;
}
