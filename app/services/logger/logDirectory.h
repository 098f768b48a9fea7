#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The client's "logs" folder, "<Documents>/Tarnwick/logs", and the purge of its old daily files.
namespace LogDirectory {

// The folder's path; creates the folder owner-only when missing (printing "createDirectory
// error" when that fails) and answers the path either way. When it creates the folder it moves
// in the daily files older clients wrote to "<Documents>/logs" (only those whose first line is
// laid out by this client's printer).
QString createDirectorySync();
QCoro::Task<QString> createDirectory();

// Deletes the daily files ("yyyyMMdd.log") whose day began more than 90 whole days ago; files
// with other names are left alone.
QCoro::Task<void> deleteLogsOfBefore90Day();

constexpr qint64 keepDays = 90;

} // namespace LogDirectory
