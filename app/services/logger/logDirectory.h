#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The "logs" folder under the user's documents folder, and the purge of its old daily files.
namespace LogDirectory {

// The folder's path; creates the folder when missing (printing "createDirectory error" when
// that fails) and answers the path either way.
QString createDirectorySync();
QCoro::Task<QString> createDirectory();

// Deletes the daily files ("yyyyMMdd.log") whose day began more than 90 whole days ago; files
// with other names are left alone.
QCoro::Task<void> deleteLogsOfBefore90Day();

constexpr qint64 keepDays = 90;

} // namespace LogDirectory
