#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

// Writes the editor's capture: PNG whatever the file's extension, through a temporary file in
// the same folder that replaces `savePath` only once every byte is written.
namespace EditorExport {

// Blocking; the worker's body. Empty on success, else why it failed.
QString write(const QImage &capture, const QString &savePath);

// The same on a worker thread; true when the file is in place. A failure is logged.
QCoro::Task<bool> writeInBackground(QImage capture, QString savePath);

} // namespace EditorExport
