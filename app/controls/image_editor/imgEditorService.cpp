/*
 * Checks that a picture can be opened, then runs the editor in a dialog and waits for it to close.
 * A failed check is logged and ends the task before a dialog is created.
 */
#include "controls/image_editor/imgEditorService.h"

#include "controls/dialogs/overlayDialog.h"
#include "controls/image_editor/customImageEditor.h"
#include "utils/console.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Returns the first reason found, or an empty string when the editor can open. A directory fails
// the first test just as a missing file does.
QString openingProblem(QWidget *context, const QString &file) {
    const QFileInfo info(file);
    if (!info.isFile())
        return u"文件不存在: "_s + file;
    if (!info.isReadable())
        return u"文件无法读取: "_s + file;
    // The active window matters only when no context was given.
    if (!context && !QApplication::activeWindow())
        return u"没有可显示编辑器的窗口"_s;
    return {};
}
} // namespace

QCoro::Task<void> ImgEditorService::editImageFromUrl(QWidget *context, QString file, QString savePath,
                                                     EditedCallback onEdited) {
    const QString problem = openingProblem(context, file);
    if (!problem.isEmpty()) {
        Console::line(u"Error editing image: "_s + problem);
        co_return;
    }
    co_await toImageEditor(context, std::move(file), std::move(savePath), std::move(onEdited));
}

QCoro::Task<void> ImgEditorService::toImageEditor(QWidget *context, QString file, QString savePath,
                                                  EditedCallback onEdited) {
    auto *dialog = new OverlayDialog(context);
    dialog->setObjectName(u"imageEditorDialog"_s);
    dialog->setEdgeToEdge();
    dialog->setCardColor(Qt::white);
    // Only the back arrow and "完成" close it: a stray Esc must not throw the marks away.
    dialog->setBarrierDismissible(false);
    // The callbacks below can run after the dialog is gone; the guarded pointer then reads as
    // null.
    QPointer<OverlayDialog> guard(dialog);
    auto *editor = new CustomImageEditor(
        std::move(file),
        [guard, onEdited = std::move(onEdited)](const QString &edited) {
            // The dialog is told to finish before the callback runs, and an empty callback is
            // allowed.
            if (guard)
                guard->finishWith(true);
            if (onEdited)
                onEdited(edited);
        },
        std::move(savePath), dialog->card());
    dialog->cardLayout()->addWidget(editor);
    // Leaving through this signal finishes without a value and never calls onEdited.
    QObject::connect(editor, &CustomImageEditor::closeRequested, dialog, [guard] {
        if (guard)
            guard->finishWith(std::nullopt);
    });
    co_await OverlayDialog::run(dialog);
}
