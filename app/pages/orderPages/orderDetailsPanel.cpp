/*
 * Shows a popup card with an order's details and, if there is an order id, a button for its
 * script. The window is larger than the visible card by a transparent margin in which paintEvent
 * draws the shadow. showDetails fills, sizes and places the panel on each use, and a click on the
 * button hides it and reports the stored id.
 */
#include "pages/orderPages/orderDetailsPanel.h"

#include "controls/cardPainter.h"
#include "controls/theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Width, layout margins, placement and painting all count on this same margin around the card, so
// they have to change together.
constexpr int kShadow = 10;
}

OrderDetailsPanel::OrderDetailsPanel(QWidget *parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_text(new QLabel(this))
    , m_script(new QPushButton(QStringLiteral("拍摄脚本"), this)) {
    setObjectName(QStringLiteral("orderDetailsPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(panelWidth + 2 * kShadow);
    m_text->setObjectName(QStringLiteral("orderDetailsText"));
    m_text->setWordWrap(true);
    // Plain text keeps markup characters in order data literal instead of letting the label detect
    // rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(Theme::font(9.5));
    m_text->setStyleSheet(QStringLiteral("color: #F2F2F5; line-height: 150%;"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kShadow + 16, kShadow + 14, kShadow + 16, kShadow + 14);
    layout->addWidget(m_text);
    m_script->setObjectName(QStringLiteral("scriptEntryButton"));
    m_script->setCursor(Qt::PointingHandCursor);
    m_script->setStyleSheet(QStringLiteral("QPushButton { background: #7E91FA; color: white; border: none;"
                                           " border-radius: 8px; min-height: 30px; font-size: 10pt; }"
                                           "QPushButton:hover { background: #93A3FB; }"));
    m_script->hide();
    layout->addWidget(m_script);
    connect(m_script, &QPushButton::clicked, this, [this] {
        // The id is copied first and the popup hidden before the signal, so receivers run with the
        // panel closed and get the id that was shown when the button was clicked.
        const qint64 orderId = m_orderId;
        hide();
        emit scriptRequested(orderId);
    });
}

QString OrderDetailsPanel::text() const {
    return m_text->text();
}

void OrderDetailsPanel::showDetails(const QString &text, const QPoint &globalPos, qint64 scriptOrderId) {
    m_text->setText(text);
    m_orderId = scriptOrderId;
    m_script->setVisible(scriptOrderId != 0);
    // Must follow the text and the button's visibility, since both change the height that the
    // placement below uses.
    adjustSize();
    // Moves the window back by the margin, so the corner of the visible card, not of the shadow,
    // sits at the pointer.
    QPoint topLeft = globalPos - QPoint(kShadow, kShadow);
    // Keep the panel on the screen the pointer is on.
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        // With a right edge of 1919 and a window 340 wide, a pointer at x 1900 gives 1890, which
        // is pulled back to 1579. If no screen contains the point, the position stays as it is.
        const QRect area = screen->availableGeometry();
        topLeft.setX(qMin(topLeft.x(), area.right() - width()));
        topLeft.setY(qMin(topLeft.y(), area.bottom() - height()));
    }
    move(topLeft);
    show();
}

void OrderDetailsPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CardPainter::paintCard(painter, QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow), 10,
                           QColor::fromRgba(Theme::surfaceOpaque), kShadow);
}
