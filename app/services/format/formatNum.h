#pragma once

#include <QString>
#include <QtGlobal>

class FormatNum {
public:
    // Sizes in kilobytes as "1023 KB", "1.00 MB" (from 1024 KB) or "1.00 GB" (from 1048576 KB).
    static QString formatFileSize(qint64 kilobytes);
};
