#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The host's file pickers and save dialog. Empty (or nothing) when the user cancels or the host
// has no picker.
namespace LocalFilePicker {

// One or several files; `extensions` (without dots) limits the choice, empty allows any file.
QCoro::Task<QStringList> pick(bool several, QStringList extensions = {});

// The same, telling a picker that failed (`error`, never empty then) from one the user cancelled.
struct Picked {
    QStringList files;
    QString error;
};
QCoro::Task<Picked> pickFiles(bool several, QStringList extensions = {});

// A folder, in a dialog titled `title`.
QCoro::Task<std::optional<QString>> chooseFolder(QString title);

// Where to save a file, in a dialog titled `title` that proposes `suggestedName`.
QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString suggestedName);

} // namespace LocalFilePicker
