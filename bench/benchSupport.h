#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>

// Helpers shared by the benchmark programs.
namespace BenchSupport {

// A field of /proc/<process>/status in KiB ("VmRSS:" now, "VmHWM:" the peak), of this process
// unless another one's id is given; -1 when unreadable.
inline qint64 rssKb(const char *field, qint64 process = 0) {
    QFile status(process > 0 ? QStringLiteral("/proc/%1/status").arg(process)
                             : QStringLiteral("/proc/self/status"));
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

// The longest gap between the turns of the event loop while it runs (a 2 ms heartbeat).
class StallMeter {
public:
    StallMeter() {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 gap = m_clock.restart();
            m_longest = std::max(m_longest, gap);
        });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    // The longest gap in milliseconds since start().
    qint64 stop() {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

} // namespace BenchSupport
