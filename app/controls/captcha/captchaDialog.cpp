/*
 * Builds the puzzle card around a CaptchaWidget and turns its outcome into the dialog's answer.
 * Both constructors first create the widget, with a random or a given slot, and then call build(),
 * which lays it out under a title row and connects the three ways to finish: solved, missed and
 * closed.
 */
#include "controls/captcha/captchaDialog.h"

#include "controls/assets.h"
#include "controls/captcha/captchaWidget.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "utils/logCategories.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

QImage CaptchaDialog::picture() {
    // Initialised on the first call and kept for the whole process, a failed read included. A null
    // picture is still usable, since CaptchaWidget paints a gradient in its place.
    static const QImage image = [] {
        const QString path = Assets::path(u"verifypic.jpg"_s);
        QImage loaded(path);
        if (loaded.isNull())
            qCWarning(lcUi) << "验证图片读取失败:" << path;
        return loaded;
    }();
    return image;
}

CaptchaDialog::CaptchaDialog(QWidget *context)
    : OverlayDialog(context) {
    // Must exist before build(), which adds it to the layout and sets its callbacks.
    m_captcha = new CaptchaWidget(picture(), card());
    build();
}

CaptchaDialog::CaptchaDialog(QWidget *context, const QImage &picture, double offsetRate)
    : OverlayDialog(context) {
    m_captcha = new CaptchaWidget(picture, offsetRate, card());
    build();
}

void CaptchaDialog::build() {
    setCardColor(QColor::fromRgba(Theme::lightGrey));
    cardLayout()->setContentsMargins(22, 16, 22, 14);
    cardLayout()->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(u"请完成验证"_s, card());
    title->setObjectName(u"dialogTitle"_s);
    title->setFont(Theme::font(12, QFont::DemiBold));
    title->setStyleSheet(u"color: #333333;"_s);
    auto *close = new QToolButton(card());
    close->setObjectName(u"closeButton"_s);
    close->setIcon(Icons::icon(Icon::X, QColor(0x8A, 0x8A, 0x90)));
    close->setIconSize(QSize(16, 16));
    close->setCursor(Qt::PointingHandCursor);
    close->setAutoRaise(true);
    close->setStyleSheet(
        u"QToolButton { color: #8A8A90; border: none; border-radius: 12px; padding: 2px 6px; }"
        u"QToolButton:hover { background: #E6E6EA; color: #333333; }"_s);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(close);
    cardLayout()->addLayout(titleRow);
    cardLayout()->addWidget(m_captcha, 0, Qt::AlignHCenter);

    m_captcha->onSuccess = [this] { finishWith(true); };
    m_captcha->onFail = [this] { finishWith(false); };
    // The close button gives no answer at all, which callers can tell apart from a missed puzzle's
    // false.
    connect(close, &QToolButton::clicked, this, [this] { finishWith(std::nullopt); });
}
