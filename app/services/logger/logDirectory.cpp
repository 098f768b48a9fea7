#include "services/logger/logDirectory.h"

#include "services/logger/dateUtil.h"
#include "services/logger/logger.h"
#include "utils/appFolders.h"
#include "utils/clock.h"
#include "utils/console.h"
#include "utils/privateFiles.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

QString logFileStamp(const QString &name) {
    return name.endsWith(u".log"_s) ? name.chopped(4) : QString();
}

// A daily file is ours when its first line is one our printer writes; an empty file or one
// laid out differently may be another program's and stays where it is.
bool writtenByThisClient(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LogPrinter::beginsEntry(QString::fromUtf8(file.readLine(4 * LogPrinter::width)));
}

// Clients before the folder of their own wrote their daily files into "<Documents>/logs",
// where other programs may keep files of the same names. Ours move along once, so the purge
// never needs to look there.
void adoptLegacyLogs(const QString &folder) {
    const QDir legacy(AppFolders::legacyDocuments() + u"/logs"_s);
    const QStringList names = legacy.entryList({u"*.log"_s}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!DateUtil::getDateTime(logFileStamp(name)) || !writtenByThisClient(legacy.filePath(name)))
            continue;
        const QString target = folder + u"/"_s + name;
        if (QFile::rename(legacy.filePath(name), target))
            PrivateFiles::narrow({target});
    }
}

} // namespace

QString LogDirectory::createDirectorySync() {
    const QString path = AppFolders::documents() + u"/logs"_s;
    if (QDir(path).exists())
        return path;
    if (PrivateFiles::makeFolder(path))
        adoptLegacyLogs(path);
    else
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
        const std::optional<QDateTime> logDate = DateUtil::getDateTime(logFileStamp(name));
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
