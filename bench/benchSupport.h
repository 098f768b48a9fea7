#pragma once

#include <QByteArray>
#include <QFile>

// Helpers shared by the benchmark programs.
namespace BenchSupport {

// A field of /proc/self/status in KiB ("VmRSS:" now, "VmHWM:" the peak); -1 when unreadable.
inline qint64 rssKb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace BenchSupport
