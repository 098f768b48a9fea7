#pragma once

#include "controls/dialogs/overlayDialog.h"

class QLabel;
class QPushButton;

// A question with a confirm button and, unless forced, a cancel button.
class ConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Look {
        Dark,  // light text on dark grey: the confirmations of the pages
        Light, // dark text on a light card: the notice family's own confirmation
    };

    ConfirmDialog(QWidget *context, const QString &text, const QString &cancelText,
                  const QString &confirmText, Look look = Look::Dark);

    // A forced dialog offers only the confirm button and cannot be dismissed.
    void setForced(bool forced);

    QLabel *textLabel() const { return m_text; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    QLabel *m_text = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// A short message on a white card; a click beside it closes it.
class SimpleAlertDialog : public OverlayDialog {
    Q_OBJECT
public:
    SimpleAlertDialog(QWidget *context, const QString &text);
    QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_text = nullptr;
};
