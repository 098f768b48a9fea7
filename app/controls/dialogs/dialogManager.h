#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The modal dialogs every page uses. Each returns once the dialog has closed; a dialog closed
// without an answer yields nullopt, which callers treat like a refusal.
class DialogManager {
public:
    // "取消" answers false, "确认" true; a click beside the dialog closes it with no answer. A
    // forced confirmation has no "取消" and ignores clicks beside it and Esc.
    static QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget *context, QString text,
                                                              bool isForced = false);

    // A short message without buttons; a click beside it closes it.
    static QCoro::Task<> showSimpleAlert(QWidget *context, QString text);

    // The slider puzzle in front of a sign-in code request, a new slot position each time: true
    // solved, false missed, nullopt closed without trying.
    static QCoro::Task<std::optional<bool>> showCaptchaDialog(QWidget *context);
};
