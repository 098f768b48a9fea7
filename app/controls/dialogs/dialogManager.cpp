/*
 * Creates a dialog for each kind of request and awaits it through OverlayDialog::run(), which also
 * deletes it, so no pointer may be kept after the await.
 */
#include "controls/dialogs/dialogManager.h"

#include "controls/captcha/captchaDialog.h"
#include "controls/dialogs/confirmDialog.h"

using namespace Qt::Literals::StringLiterals;

QCoro::Task<std::optional<bool>> DialogManager::showConfirmDialog(QWidget *context, QString text,
                                                                  bool isForced) {
    auto *dialog = new ConfirmDialog(context, text, u"取消"_s, u"确认"_s);
    // Must come before run() opens the dialog, so that it never appears with a cancel button.
    dialog->setForced(isForced);
    co_return co_await OverlayDialog::run(dialog);
}

QCoro::Task<> DialogManager::showSimpleAlert(QWidget *context, QString text) {
    co_await OverlayDialog::run(new SimpleAlertDialog(context, text));
}

QCoro::Task<std::optional<bool>> DialogManager::showCaptchaDialog(QWidget *context) {
    co_return co_await OverlayDialog::run(new CaptchaDialog(context));
}
