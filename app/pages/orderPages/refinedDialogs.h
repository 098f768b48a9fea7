#pragma once

#include "controls/dialogs/overlayDialog.h"

#include <QCoro/QCoroTask>
#include <QString>

class QLabel;

// "图片同步中...": a ring and the text on white while a reworked picture is synced; it cannot be
// dismissed (neither Esc nor a click beside it) and closes only when its owner closes it.
class SyncProgressDialog : public OverlayDialog {
    Q_OBJECT
public:
    SyncProgressDialog(QWidget *context, const QString &text);

    QLabel *message() const { return m_message; }

private:
    QLabel *m_message = nullptr;
};

// A dialog with a title, a text and one button ("同步失败" / "请检查网络连接" / "确定").
class TitledAlertDialog : public OverlayDialog {
    Q_OBJECT
public:
    TitledAlertDialog(QWidget *context, const QString &title, const QString &text, const QString &button);

    static QCoro::Task<void> show(QWidget *context, QString title, QString text, QString button);
};
