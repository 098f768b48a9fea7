/*
 * Checks SQLite files for damage and moves them about together with their log files. The check
 * sorts the outcome into healthy, damaged or unreadable, and callers act on that: they set a
 * damaged file aside and leave an unreadable one alone. Connections have to be removed before a
 * file is moved, because a rename does not redirect an open database.
 */
#include "services/storage/sqliteFile.h"

#include "utils/clock.h"
#include "utils/privateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// SQLite's primary result codes for a file that is not (or no longer) a sound database.
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

bool reportsDamage(const QSqlError &error) {
    // Code 267 gives 267 & 0xff = 11 and counts as damage; 5, a busy database, does not. An error
    // without a numeric code is never taken for damage.
    bool isNumber = false;
    // Extended result codes keep the primary code in their low byte.
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xff;
    return isNumber && (code == sqliteCorrupt || code == sqliteNotADatabase);
}

QString firstLine(const QString &text) {
    // The check may list thousands of problems; the first one says enough.
    return text.section(u'\n', 0, 0).left(200);
}

const QStringList companionSuffixes{u"-wal"_s, u"-shm"_s};

} // namespace

SqliteFile::Check SqliteFile::check(QSqlDatabase &database) {
    QSqlQuery query(database);
    if (!query.exec(u"PRAGMA quick_check"_s)) {
        const QSqlError error = query.lastError();
        return {reportsDamage(error) ? Health::Damaged : Health::Unreadable, firstLine(error.text())};
    }
    // A check that yields no row proves nothing about the content, so it must not lead to the file
    // being replaced.
    if (!query.next())
        return {Health::Unreadable, firstLine(query.lastError().text())};
    const QString verdict = query.value(0).toString();
    if (verdict != u"ok"_s)
        return {Health::Damaged, firstLine(verdict)};
    return {Health::Healthy, {}};
}

void SqliteFile::removeConnection(const QString &connectionName) {
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The handle lives in its own block because Qt requires that none is left when
        // removeDatabase() runs.
        QSqlDatabase database = QSqlDatabase::database(connectionName, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QStringList SqliteFile::withCompanions(const QString &path) {
    QStringList files{path};
    for (const QString &suffix : companionSuffixes)
        files << path + suffix;
    return files;
}

bool SqliteFile::makePrivate(const QString &path) {
    // mid(1) drops the database itself, which withCompanions() lists first; makeFile() deals with
    // that one.
    PrivateFiles::narrow(withCompanions(path).mid(1));
    return PrivateFiles::makeFile(path);
}

std::optional<QString> SqliteFile::moveAside(const QString &path, const QStringList &extraSuffixes) {
    const QString stamp = Clock::instance().now().toString(u"yyyyMMdd-HHmmss"_s);
    QString target = path + u".damaged-"_s + stamp;
    // Two recoveries within one second keep both copies.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + u".damaged-"_s + stamp + u"-"_s + QString::number(n);
    if (!move(path, target))
        return std::nullopt;
    // The database has already moved, so a failed rename here does not change the answer.
    for (const QString &suffix : extraSuffixes) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    PrivateFiles::narrow(withCompanions(target));
    return target;
}

bool SqliteFile::move(const QString &from, const QString &to) {
    if (QFileInfo::exists(to) || !QFile::rename(from, to))
        return false;
    // SQLite finds the log by the database's name, and it may hold commits not yet copied into the
    // main file, so it has to follow the rename.
    for (const QString &suffix : companionSuffixes) {
        if (QFileInfo::exists(from + suffix))
            QFile::rename(from + suffix, to + suffix);
    }
    return true;
}
