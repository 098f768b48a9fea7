#include "controls/uploadProgressOverlay.h"

#include "controls/theme.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int indicatorPen = 6;
constexpr int textHeight = 24;
constexpr int indicatorTextGap = 12;
constexpr QRgb indicatorTrack = 0xFFE6E8F5;
} // namespace

UploadProgressOverlay::UploadProgressOverlay(QWidget *parent)
    : QWidget(parent) {
    setObjectName(u"uploadProgressOverlay"_s);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void UploadProgressOverlay::setProgress(double progress) {
    const double held = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (held == m_progress)
        return;
    m_progress = held;
    update();
}

void UploadProgressOverlay::setUploading(bool uploading) {
    m_uploading = uploading;
    setVisible(uploading);
    if (uploading) {
        setGeometry(parentWidget()->rect());
        raise();
    }
}

QString UploadProgressOverlay::progressText(double progress) {
    return u"上传进度: %1%"_s.arg(std::lround(progress * 100));
}

QRect UploadProgressOverlay::cardRect() const {
    QRect card(0, 0, cardSize, cardSize);
    card.moveCenter(rect().center());
    return card;
}

void UploadProgressOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));

    const QRect card = cardRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, cardRadius, cardRadius);

    const int contentHeight = indicatorSize + indicatorTextGap + textHeight;
    const int top = card.top() + (card.height() - contentHeight) / 2;
    const QRectF circle(card.center().x() - indicatorSize / 2.0 + indicatorPen / 2.0,
                        top + indicatorPen / 2.0, indicatorSize - indicatorPen, indicatorSize - indicatorPen);
    QPen track(QColor::fromRgba(indicatorTrack), indicatorPen);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    QPen arc(QColor::fromRgba(Theme::accent), indicatorPen, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles in 1/16 degree, counter-clockwise from three o'clock: start at twelve and
    // run clockwise.
    painter.drawArc(circle, 90 * 16, -int(std::lround(m_progress * 360 * 16)));

    painter.setPen(QColor::fromRgba(Theme::noticeText));
    painter.setFont(Theme::font(10));
    const QRect textRect(card.left(), top + indicatorSize + indicatorTextGap, card.width(), textHeight);
    painter.drawText(textRect, Qt::AlignCenter, progressText(m_progress));
}

bool UploadProgressOverlay::event(QEvent *event) {
    // While shown it takes every click and scroll, so the page cannot change under a running
    // upload.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool UploadProgressOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
