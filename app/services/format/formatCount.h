#pragma once

#include <QString>
#include <QtGlobal>

class FormatCount {
public:
    // Counts up to 10000 as they are; larger ones in units of ten thousand: 15500 -> "1.6w".
    static QString simpleCount(qint64 count);
};
