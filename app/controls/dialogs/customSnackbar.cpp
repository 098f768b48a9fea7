/*
 * Maps the application's notices onto Toast, TopNotice and ConfirmDialog, fixing their wording and
 * durations. The functions keep no state; the two transfer notices share transferToast(), which
 * connects the toast's link to AppEvents.
 */
#include "controls/dialogs/customSnackbar.h"

#include "controls/dialogs/confirmDialog.h"
#include "controls/dialogs/toast.h"
#include "controls/dialogs/topNotice.h"
#include "provider/common/appEvents.h"

using namespace Qt::Literals::StringLiterals;

namespace customSnackbar {

void showErrorToast(QWidget *context, const QString &text) {
    Toast::show(context, Toast::Kind::Error, text, errorToastMs);
}

void showSuccessToast(QWidget *context, const QString &text, int timeInMillSecForIosWeb) {
    Toast::show(context, Toast::Kind::Success, text, timeInMillSecForIosWeb);
}

static void transferToast(QWidget *context, AppEvents &events, const QString &text) {
    Toast *toast = Toast::show(context, Toast::Kind::Success, text, transferToastMs, u"点击查看"_s);
    // show() may return null, in which case there is no link to connect. Otherwise the connection
    // ends with the toast or with `events`, whichever goes first.
    if (toast)
        QObject::connect(toast, &Toast::actionTriggered, &events, &AppEvents::openTransferList);
}

void downloadToast(QWidget *context, AppEvents &events) {
    transferToast(context, events, u"已添加至下载列表"_s);
}

void uploadToast(QWidget *context, AppEvents &events) {
    transferToast(context, events, u"已添加至上传列表"_s);
}

void showCustomSnackbar(QWidget *context) {
    TopNotice::show(context, u"通知"_s, u"您有新的好友申请"_s);
}

QCoro::Task<bool> showConfirmDialog(QWidget *context, QString text) {
    // run() deletes the dialog after it closes, so it must be created with new and not deleted
    // here.
    auto *dialog = new ConfirmDialog(context, text, u"返回"_s, u"确认"_s, ConfirmDialog::Look::Light);
    const std::optional<bool> answer = co_await OverlayDialog::run(dialog);
    co_return answer.value_or(false);
}

} // namespace customSnackbar
