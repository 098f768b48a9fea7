#pragma once

#include "controls/dialogs/overlayDialog.h"

class CaptchaWidget;
class QImage;

// "请完成验证": the slider puzzle on a light grey card. It closes with true when solved, false
// when missed, and with no answer when closed otherwise.
class CaptchaDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit CaptchaDialog(QWidget *context);
    // With a given picture and slot position, for layouts that need a fixed puzzle.
    CaptchaDialog(QWidget *context, const QImage &picture, double offsetRate);

    CaptchaWidget *captcha() const { return m_captcha; }

    // The picture of every new puzzle ("assets/verifypic.jpg"), read once.
    static QImage picture();

private:
    void build();

    CaptchaWidget *m_captcha = nullptr;
};
