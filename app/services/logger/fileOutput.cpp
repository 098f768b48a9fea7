/*
 * Appends laid-out log entries to one file per local day. Each write first compares today's stamp
 * with the stored one and reopens only when they differ, so the change at midnight needs no timer.
 */
#include "services/logger/fileOutput.h"

#include "services/logger/dateUtil.h"
#include "services/logger/logDirectory.h"
#include "utils/clock.h"
#include "utils/console.h"
#include "utils/logCategories.h"
#include "utils/privateFiles.h"

using namespace Qt::StringLiterals;

QString FileOutput::getCurrentDay() {
    return DateUtil::formatDate(Clock::instance().now());
}

QCoro::Task<void> FileOutput::init() {
    openTodaysFile();
    co_return;
}

QCoro::Task<void> FileOutput::getDirectoryForLogRecord() {
    openTodaysFile();
    co_return;
}

void FileOutput::openTodaysFile() {
    const QString day = getCurrentDay();
    if (m_currentDay == day)
        return;
    const QString path = LogDirectory::createDirectorySync() + u"/"_s + day + u".log"_s;
    // Printed for the first file of this object only, not at later day changes.
    if (m_createNoticeCount == 0) {
        Console::line(u"Logger：create log success, path: "_s + path);
        ++m_createNoticeCount;
    }
    m_file.close();
    m_file.setFileName(path);
    // A new file is created owner-only; one an older client made wider is narrowed.
    PrivateFiles::narrow({path});
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append, PrivateFiles::fileMode))
        qCWarning(lcStorage) << "cannot open the log file" << path << m_file.errorString();
    // Stored after a failed open too, so the warning comes once a day and not with every entry;
    // write skips its work while the file is closed.
    m_currentDay = day;
}

void FileOutput::write(const LogEvent &, const QStringList &lines) {
    openTodaysFile();
    if (!m_file.isOpen())
        return;
    m_file.write(lines.join(u'\n').toUtf8() + '\n');
    m_file.flush();
}
