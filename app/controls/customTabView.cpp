/*
 * Combines the painted strip, its scroll buttons, a trailing area and a stack of page bodies. The
 * stack holds the current index and a parallel list holds the titles, so tab i is the same entry
 * in both. Clicks and shortcuts enter through selectByUser, which calls setCurrentIndex to switch
 * the page, move the marker and scroll the tab into view. Changes in tabs, width limits, strip
 * size or scroll offset lead to updateScrollButtons, which decides whether the buttons show and
 * which are enabled.
 */
#include "controls/customTabView.h"

#include "controls/customTabStrip.h"
#include "controls/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

CustomTabView::CustomTabView(QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *stripRow = new QHBoxLayout;
    stripRow->setContentsMargins(0, 0, 0, 1); // the line below the strip
    stripRow->setSpacing(0);
    auto makeScrollButton = [this](Qt::ArrowType arrow, const QString &name) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        // Holding the button repeats its clicked signal, and each one scrolls by another tab
        // width.
        button->setAutoRepeat(true);
        button->setFixedSize(24, stripHeight);
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(u"QToolButton { border: none; border-radius: 4px; background: transparent; }"
                              u"QToolButton:hover { background: rgba(255,255,255,0.10); }"
                              u"QToolButton:disabled { color: rgba(255,255,255,0.25); }"_s);
        button->hide();
        return button;
    };
    m_scrollLeft = makeScrollButton(Qt::LeftArrow, u"scrollLeftButton"_s);
    m_scrollRight = makeScrollButton(Qt::RightArrow, u"scrollRightButton"_s);
    m_strip = new CustomTabStrip(this);
    m_strip->setAnimationDuration(m_animationMs);
    m_trailing = new QWidget(this);
    m_trailing->setObjectName(u"tabTrailingArea"_s);
    m_trailingLayout = new QHBoxLayout(m_trailing);
    m_trailingLayout->setContentsMargins(8, 0, 4, 0);
    m_trailingLayout->setSpacing(6);
    m_trailing->hide(); // until there is something to show

    stripRow->addWidget(m_scrollLeft);
    stripRow->addWidget(m_strip, 1);
    stripRow->addWidget(m_scrollRight);
    stripRow->addWidget(m_trailing);
    column->addLayout(stripRow);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    connect(m_scrollLeft, &QToolButton::clicked, this, [this] { m_strip->scrollBy(-m_strip->tabWidth()); });
    connect(m_scrollRight, &QToolButton::clicked, this, [this] { m_strip->scrollBy(m_strip->tabWidth()); });
    // The strip also emits this when resized, so showing or hiding the buttons runs the update
    // again with the strip's new width.
    connect(m_strip, &CustomTabStrip::scrollChanged, this, &CustomTabView::updateScrollButtons);

    for (int position = 1; position <= 9; ++position) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + position)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, position] {
            // All nine shortcuts exist from the start and the count is checked on use, so tabs
            // added later work and positions without a tab do nothing.
            if (position <= count())
                selectByUser(position - 1);
        });
    }
}

int CustomTabView::addTab(const QString &title, QWidget *body) {
    m_titles.append(title);
    const int index = m_stack->addWidget(body);
    // The stack makes its first page current by itself, without passing through setCurrentIndex,
    // so the marker is placed here and currentChanged is not emitted.
    if (m_stack->count() == 1)
        m_strip->moveMarkerTo(0, false);
    // The strip's size hint depends on the number of tabs, so the layout has to ask for it again.
    m_strip->updateGeometry();
    updateScrollButtons();
    m_strip->update();
    return index;
}

void CustomTabView::setTabTitle(int index, const QString &title) {
    if (index < 0 || index >= m_titles.size() || m_titles.at(index) == title)
        return;
    m_titles[index] = title;
    m_strip->update();
}

// An index out of range gives an empty string.
QString CustomTabView::tabTitle(int index) const {
    return m_titles.value(index);
}

QWidget *CustomTabView::tabBody(int index) const {
    return m_stack->widget(index);
}

int CustomTabView::count() const {
    return int(m_titles.size());
}

int CustomTabView::currentIndex() const {
    return m_stack->currentIndex();
}

void CustomTabView::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    // The stack switches first because the strip reads the current index from it when painting.
    // currentChanged comes last, when page, marker and scroll target are all set.
    m_stack->setCurrentIndex(index);
    m_strip->moveMarkerTo(index, true);
    m_strip->ensureVisible(index);
    m_strip->update();
    emit currentChanged(index);
}

void CustomTabView::selectByUser(int index) {
    // Checked here as well as in setCurrentIndex, otherwise choosing the current tab again would
    // emit tabSelected. For a real change, currentChanged is emitted before tabSelected.
    if (index == currentIndex())
        return;
    setCurrentIndex(index);
    emit tabSelected(index);
}

void CustomTabView::setTabWidthRange(int minimum, int maximum) {
    // Keeps 1 <= minimum <= maximum, which the strip's clamping relies on and which keeps the tab
    // width above zero once there are tabs. A range of 100 to 50 becomes 100 to 100.
    m_minTabWidth = qMax(1, minimum);
    m_maxTabWidth = qMax(m_minTabWidth, maximum);
    m_strip->updateGeometry();
    updateScrollButtons();
    m_strip->update();
}

void CustomTabView::setAnimationDuration(int ms) {
    m_animationMs = qMax(0, ms);
    m_strip->setAnimationDuration(m_animationMs);
}

void CustomTabView::addTrailingWidget(QWidget *widget) {
    widget->setParent(m_trailing);
    m_trailingLayout->addWidget(widget);
    m_trailing->show();
}

int CustomTabView::tabWidth() const {
    return m_strip->tabWidth();
}

bool CustomTabView::scrollButtonsVisible() const {
    // Asks relative to this view, so the answer holds even while the view itself is not shown.
    return m_scrollLeft->isVisibleTo(this);
}

QWidget *CustomTabView::strip() const {
    return m_strip;
}

QRect CustomTabView::tabRect(int index) const {
    return m_strip->tabRect(index);
}

void CustomTabView::updateScrollButtons() {
    // The buttons take room from the strip, which may make the tabs fit again; they stay while
    // the tabs need more than the strip plus the buttons' room.
    const int stripAndButtons = m_strip->width() + (m_scrollLeft->isVisibleTo(this) ? 48 : 0);
    // Compares at the minimum width, the narrowest the tabs can get. Ten tabs of 80 need 800: a
    // 780 pixel strip shows the buttons and shrinks to 732, and 732 + 48 is still 780, so they
    // stay. Without the 48, being the two 24 pixel buttons, the decision would depend on its own
    // result and could flip back and forth.
    const int needed = count() * m_minTabWidth;
    const bool overflow = count() > 0 && needed > stripAndButtons;
    if (overflow != m_scrollLeft->isVisibleTo(this)) {
        m_scrollLeft->setVisible(overflow);
        m_scrollRight->setVisible(overflow);
    }
    // Width of the tabs at the current strip width decides the scroll range.
    const int maxScroll = qMax(0, m_strip->contentWidth() - m_strip->width());
    // The first tab starts at minus the scroll offset, so its left edge reveals the offset.
    // Without tabs the rectangle is invalid and the offset counts as 0, which disables both
    // buttons.
    const QRect first = m_strip->tabRect(0);
    const int scroll = first.isValid() ? -first.left() : 0;
    m_scrollLeft->setEnabled(scroll > 0);
    m_scrollRight->setEnabled(scroll < maxScroll);
}

void CustomTabView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Fills the one pixel that the strip row's bottom margin leaves free, so no child covers the
    // line.
    painter.fillRect(QRect(0, stripHeight, width(), 1), QColor::fromRgba(lineColor));
}
