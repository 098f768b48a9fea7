/*
 * Shortens large counts for display: 10000 stays "10000", while 10001 already gives "1.0w".
 */
#include "services/format/formatCount.h"

using namespace Qt::Literals::StringLiterals;

QString FormatCount::simpleCount(qint64 count) {
    if (count <= 10000)
        return QString::number(count);
    return QString::number(double(count) / 10000, 'f', 1) + u"w"_s;
}
