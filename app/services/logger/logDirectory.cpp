#include "services/logger/logDirectory.h"

#include "services/logger/dateUtil.h"
#include "utils/clock.h"
#include "utils/console.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString LogDirectory::createDirectorySync() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/logs"_s;
    if (!QDir(path).exists() && !QDir().mkpath(path))
        Console::line(u"createDirectory error"_s);
    return path;
}

QCoro::Task<QString> LogDirectory::createDirectory() {
    co_return createDirectorySync();
}

QCoro::Task<void> LogDirectory::deleteLogsOfBefore90Day() {
    const QDir dir(co_await createDirectory());
    if (!dir.exists())
        co_return;
    const QString stampFormat = u"yyyy-MM-dd HH:mm:ss.zzz"_s;
    const QDateTime now = Clock::instance().now();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        // Only our own daily files: a stamp and the ".log" ending, nothing else.
        if (!name.endsWith(u".log"_s))
            continue;
        const std::optional<QDateTime> logDate = DateUtil::getDateTime(name.chopped(4));
        if (!logDate)
            continue;
        // Whole local calendar days: a daylight-saving hour must not keep a file one day longer.
        const qint64 days = logDate->date().daysTo(now.date());
        Console::line(u"deleteLogsOfBefore90Day logDate:"_s + logDate->toString(stampFormat) +
                      u", currentDate:"_s + now.toString(stampFormat) + u", difference:"_s +
                      QString::number(days));
        if (days > keepDays)
            QFile::remove(dir.filePath(name));
    }
}
