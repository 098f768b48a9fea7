#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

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

// Points HOME and the XDG data and configuration folders into `folder`, so the logs and data of
// a run go away with it. Call before the application object exists.
inline void usePrivateHome(const QString &folder) {
    qputenv("HOME", folder.toUtf8());
    qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/.config")).toUtf8());
}

} // namespace BenchSupport
