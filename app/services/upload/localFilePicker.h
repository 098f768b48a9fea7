#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

// The host's file picker. Empty when the user cancels or the host has no picker.
namespace LocalFilePicker {

// One or several files; `extensions` (without dots) limits the choice, empty allows any file.
QCoro::Task<QStringList> pick(bool several, QStringList extensions = {});

} // namespace LocalFilePicker
