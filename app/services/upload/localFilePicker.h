#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// The host's file picker. Empty when the user cancels or the host has no picker.
namespace LocalFilePicker {

// One or several files; `extensions` (without dots) limits the choice, empty allows any file.
QCoro::Task<QStringList> pick(bool several, QStringList extensions = {});

// The same, telling a picker that failed (`error`, never empty then) from one the user cancelled.
struct Picked {
    QStringList files;
    QString error;
};
QCoro::Task<Picked> pickFiles(bool several, QStringList extensions = {});

} // namespace LocalFilePicker
