#pragma once

#include "methodTablePlugin.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

namespace host {

// File and folder pickers and the save dialog, shown window-modal without blocking the event
// loop; the reply comes when the user closes the dialog.
//   "openFile"          -> the chosen path, or null when cancelled
//   "openFiles"         -> the chosen paths (empty when cancelled)
//   "getDirectoryPath"  -> the chosen folder, or null
//   "getSavePath"       -> the path to save to, or null
// Arguments: "acceptedTypeGroups" (list of {"label", "extensions": ["jpg", ...]}),
// "title" (the dialog's window title), "initialDirectory", "confirmButtonText", and for saving
// "suggestedName".
// One dialog at a time: a call while one is open answers ERROR_DIALOG_ALREADY_OPEN.
class FileSelectorPlugin final : public QObject, public MethodTablePlugin {
    Q_OBJECT
public:
    explicit FileSelectorPlugin(QWidget *window);

    // The dialog now open, if any (tests answer it).
    QFileDialog *openDialog() const { return m_dialog; }

    static QStringList nameFilters(const QVariantList &acceptedTypeGroups);

private:
    enum class Kind { OpenFile, OpenFiles, Directory, Save };
    void open(Kind kind, const QVariantMap &arguments, const hostapi::ReplyHandler &reply);

    QPointer<QWidget> m_window;
    QPointer<QFileDialog> m_dialog;
};

} // namespace host
