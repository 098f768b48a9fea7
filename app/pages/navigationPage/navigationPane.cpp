/*
 * Builds and paints the navigation pane: a scrolling column of entry rows above a profile footer,
 * each widget drawing itself from a few stored flags. A click changes no appearance directly. It
 * either emits a signal for the owner or flips a group's state in NavigationEntries, whose change
 * signals call refresh(), and refresh() then pushes selection, expansion and visibility back into
 * the rows and the footer. The selection and expansion setters return early when nothing changes
 * and otherwise schedule a repaint.
 */
#include "pages/navigationPage/navigationPane.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Shifts the icon of an entry inside a group to the right; the label follows because it is placed
// from the icon's edge.
constexpr int groupIndent = 22;
constexpr int entryIconSize = 18;
constexpr qreal rowRadius = 6;

QColor white(int alpha) {
    return QColor(255, 255, 255, alpha);
}

// The row's rounded background and, when it is the highlighted one, the accent mark at its left.
void paintRowState(QPainter &p, const QRectF &row, bool selected, bool hovered, bool pressed) {
    p.setPen(Qt::NoPen);
    if (selected || hovered) {
        // Pressed wins over selected, and selected over hovered: a held row drops to the faintest
        // fill, 10, instead of 24 or 13. A row pressed by keyboard while neither selected nor
        // hovered gets no fill.
        const int alpha = pressed ? 10 : selected ? 24 : 13;
        p.setBrush(white(alpha));
        p.drawRoundedRect(row, rowRadius, rowRadius);
    }
    if (selected) {
        p.setBrush(QColor::fromRgba(Theme::accent));
        // Half of the mark's height of 16 is taken off the centre, so in an entry row 36 high,
        // centred at 18, it spans 10 to 26.
        p.drawRoundedRect(QRectF(row.left(), row.center().y() - 8, 3, 16), 1.5, 1.5);
    }
}

// `picture` scaled to fill a circle of `size` logical pixels (cropped, centred), transparent
// outside the circle.
QPixmap roundAvatar(const QImage &picture, int size, qreal devicePixelRatio) {
    // All drawing below is in device pixels: a size of 24 at a ratio of 1.5 gives a square of 36.
    // The minimum of 1 avoids an empty pixmap.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result(pixels, pixels);
    result.fill(Qt::transparent);
    // Cover the square: scale the shorter side to fit, crop the middle of the longer one.
    const QImage scaled =
        picture.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // For 36 pixels, a picture of 200 by 100 is scaled to 72 by 36, and the crop starts at x 18.
    const QRect middle((scaled.width() - pixels) / 2, (scaled.height() - pixels) / 2, pixels, pixels);
    QPainter p(&result);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, pixels, pixels));
    p.setClipPath(circle);
    p.drawImage(QPoint(0, 0), scaled, middle);
    p.end();
    // Set after painting, because the painter would otherwise take the coordinates above as
    // logical pixels. From here on the pixmap draws at `size` logical pixels and stays sharp.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}
} // namespace

PaneIconButton::PaneIconButton(Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look) {
    // Hover tracking repaints the button when the pointer enters or leaves, which paintEvent()
    // needs because it reads underMouse().
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Clicking the small button leaves the keyboard focus where it was, and Tab stops at the
    // surrounding row or footer instead.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void PaneIconButton::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    update();
}

void PaneIconButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        // As with the rows, pressing dims the hover fill rather than brightening it.
        p.setBrush(white(isDown() ? 12 : 22));
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
    }
    const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
    // The More look ignores the expanded flag; a chevron points up while its group is open.
    const Icon icon = m_look == Look::More ? Icon::Ellipsis
                      : m_expanded         ? Icon::ChevronUp
                                           : Icon::ChevronDown;
    Icons::paint(p, box, icon, QColor::fromRgba(Theme::secondaryText));
}

NavigationEntryButton::NavigationEntryButton(const NavigationEntry &entry, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(entry) {
    setObjectName(u"navEntry%1"_s.arg(entry.index));
    setText(entry.label);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Theme::font(10));
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The chevron is a button of its own on top of the row, so a click on it toggles the group and
    // does not also click the row. Items get none, and the code below tests m_chevron for null.
    if (entry.isGroup()) {
        m_chevron = new PaneIconButton(PaneIconButton::Look::Chevron, this);
        m_chevron->setObjectName(u"navChevron%1"_s.arg(entry.index));
        connect(m_chevron, &QAbstractButton::clicked, this, [this] { emit expandToggled(m_entry.index); });
    }
}

void NavigationEntryButton::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void NavigationEntryButton::setHoldsSelection(bool holds) {
    if (m_holdsSelection == holds)
        return;
    m_holdsSelection = holds;
    update();
}

// Does nothing for an item, which has no chevron to turn.
void NavigationEntryButton::setExpanded(bool expanded) {
    if (m_chevron)
        m_chevron->setExpanded(expanded);
}

QSize NavigationEntryButton::sizeHint() const {
    return {NavigationPane::paneWidth, rowHeight};
}

void NavigationEntryButton::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    // In a row 232 wide and 36 high, the chevron of 28 lands at x 194, y 4, leaving 10 free at the
    // right.
    if (m_chevron)
        m_chevron->move(width() - m_chevron->width() - 10, (height() - m_chevron->height()) / 2);
}

void NavigationEntryButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(rect()).adjusted(6, 2, -6, -2);
    // A closed group standing in for its hidden item looks exactly like a selected row.
    const bool highlighted = m_selected || m_holdsSelection;
    paintRowState(p, row, highlighted, underMouse(), isDown());

    // A group number of 0 or more marks an item inside a group. Its icon starts at x 40 rather
    // than 18, and its label at 70 rather than 48.
    const int indent = m_entry.group >= 0 ? groupIndent : 0;
    const QRectF icon(row.left() + 12 + indent, row.center().y() - entryIconSize / 2.0, entryIconSize,
                      entryIconSize);
    const QColor iconColour = highlighted ? QColor::fromRgba(Theme::accent) : white(200);
    Icons::paint(p, icon, m_entry.icon, iconColour);

    QFont labelFont = font();
    if (highlighted)
        labelFont.setWeight(QFont::DemiBold);
    p.setFont(labelFont);
    p.setPen(highlighted ? QColor(Qt::white) : QColor::fromRgba(Theme::text));
    const qreal textLeft = icon.right() + 12;
    // The label ends 4 before the chevron, or 8 inside the row's edge when there is none. At the
    // full width of 232 that is x 190 or 218, and longer text is elided.
    const qreal textRight = m_chevron ? m_chevron->geometry().left() - 4 : row.right() - 8;
    const QRectF textBox(textLeft, row.top(), textRight - textLeft, row.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));

    // The ring shows keyboard focus separately from selection. The inset of half a pixel puts the
    // line of width 1 on whole pixels.
    if (hasFocus()) {
        p.setPen(QPen(white(90), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), rowRadius, rowRadius);
    }
}

ProfileFooter::ProfileFooter(QWidget *parent)
    : QAbstractButton(parent)
    , m_menuButton(new PaneIconButton(PaneIconButton::Look::More, this)) {
    setObjectName(u"profileFooter"_s);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Theme::font(10));
    setFixedHeight(sizeHint().height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_menuButton->setObjectName(u"profileMenuButton"_s);
    m_menuButton->setToolTip(u"更多"_s);
    // Passed on as a separate signal, so that opening the menu does not count as a click on the
    // footer, which chooses the profile entry.
    connect(m_menuButton, &QAbstractButton::clicked, this, &ProfileFooter::menuRequested);
}

// Clears the picture when there is no profile or no avatar address. With an address, the picture
// already held stays until setAvatar() replaces it.
void ProfileFooter::setProfile(const std::optional<ProfileSummary> &profile) {
    setText(profile ? profile->name : QString());
    if (!profile || profile->avatarUrl.isEmpty())
        m_avatar = QPixmap();
    update();
}

void ProfileFooter::setAvatar(const QImage &picture) {
    // Cropped once here for the widget's current pixel ratio, so that painting merely copies the
    // pixmap.
    m_avatar = picture.isNull() ? QPixmap() : roundAvatar(picture, avatarSize, devicePixelRatioF());
    update();
}

void ProfileFooter::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ProfileFooter::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    // The extra 1 follows the row painted below the divider: in a footer 52 high the row spans 6
    // to 48 and is centred at 27, and the button at y 13 has the same centre.
    m_menuButton->move(width() - m_menuButton->width() - 10, 1 + (height() - m_menuButton->height()) / 2);
}

void ProfileFooter::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(Theme::divider), 1));
    // At y 0.5 a line of width 1 covers exactly the top pixel row.
    p.drawLine(QPointF(12, 0.5), QPointF(width() - 12, 0.5));

    const QRectF row = QRectF(rect()).adjusted(6, 6, -6, -4);
    // The row's hover fill goes out while the pointer is on the menu button, so that just the
    // button lights up.
    paintRowState(p, row, m_selected, underMouse() && !m_menuButton->underMouse(), isDown());

    const QRectF avatar(row.left() + 12, row.center().y() - avatarSize / 2.0, avatarSize, avatarSize);
    if (!m_avatar.isNull()) {
        p.drawPixmap(avatar.topLeft(), m_avatar);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(white(30));
        p.drawEllipse(avatar);
        Icons::paint(p, avatar.adjusted(3, 3, -3, -3), Icon::User, white(220));
    }

    p.setFont(font());
    p.setPen(Qt::white);
    const qreal textLeft = avatar.right() + 12;
    // The name stops 4 before the menu button and is elided to fit.
    const QRectF textBox(textLeft, row.top(), m_menuButton->geometry().left() - 4 - textLeft, row.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

// Keeps a reference to `entries`, which must therefore outlive the pane. The rows are created
// once, from the entries present now; later changes reach them through refresh().
NavigationPane::NavigationPane(NavigationEntries &entries, QWidget *parent)
    : QWidget(parent)
    , m_entries(entries)
    , m_footer(new ProfileFooter(this)) {
    setObjectName(u"navigationPane"_s);
    setFixedWidth(paneWidth);

    // Created without a parent; the scroll area takes ownership in setWidget().
    auto *list = new QWidget;
    list->setObjectName(u"navigationEntries"_s);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(0);
    for (const NavigationEntry &entry : entries.entries()) {
        // The footer widget stands for this entry, so it gets no row and button() returns null for
        // its index.
        if (entry.index == NavigationEntries::footerIndex)
            continue;
        if (entry.separatorBefore) {
            auto *line = new QWidget(list);
            line->setObjectName(u"navSeparator"_s);
            line->setFixedHeight(1);
            line->setStyleSheet(u"background: rgba(255, 255, 255, 0.12); margin: 0 14px;"_s);
            rows->addSpacing(6);
            rows->addWidget(line);
            rows->addSpacing(6);
        }
        auto *button = new NavigationEntryButton(entry, list);
        m_buttons.insert(entry.index, button);
        rows->addWidget(button);
        // The index is captured by value, since `entry` is a reference that ends with the loop
        // pass.
        connect(button, &QAbstractButton::clicked, this,
                [this, index = entry.index] { emit entryChosen(index); });
        // Changes the state in the entries alone; the chevron and the item rows follow when
        // expandedChanged runs refresh().
        connect(button, &NavigationEntryButton::expandToggled, this,
                [this](int group) { m_entries.setExpanded(group, !m_entries.isExpanded(group)); });
    }
    // Takes up the spare height, so that a short list stays at the top instead of spreading out.
    rows->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"navigationScroll"_s);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pane paints its own translucent surface; nothing inside paints over it.
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns background filling on for the widget it is given.
    list->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the list all spare height and keeps the footer at the bottom.
    layout->addWidget(scroll, 1);
    layout->addWidget(m_footer);

    connect(m_footer, &QAbstractButton::clicked, this,
            [this] { emit entryChosen(NavigationEntries::footerIndex); });
    connect(m_footer, &ProfileFooter::menuRequested, this, &NavigationPane::profileMenuRequested);
    connect(&entries, &NavigationEntries::selectedIndexChanged, this, &NavigationPane::refresh);
    connect(&entries, &NavigationEntries::expandedChanged, this, &NavigationPane::refresh);
    // The signals report later changes only, so the initial state is applied by hand.
    refresh();
}

// Recomputes every row from the entries and can run at any time, as repeating it changes nothing.
void NavigationPane::refresh() {
    const int selected = m_entries.selectedIndex();
    const int selectedGroup = m_entries.entry(selected).group;
    for (NavigationEntryButton *button : std::as_const(m_buttons)) {
        const NavigationEntry &entry = button->entry();
        if (entry.isGroup()) {
            const bool expanded = m_entries.isExpanded(entry.index);
            button->setExpanded(expanded);
            // When the selected item's group is closed, its row is hidden and the group's row
            // carries the highlight. Opening the group hands the highlight back to the item.
            button->setHoldsSelection(!expanded && selectedGroup == entry.index);
        } else if (entry.group >= 0) {
            // A hidden row gives up its place in the layout, so the rows below move up.
            button->setVisible(m_entries.isExpanded(entry.group));
        }
        // When the footer's entry is selected no row matches, and each one loses its highlight.
        button->setSelected(entry.index == selected);
    }
    m_footer->setSelected(selected == NavigationEntries::footerIndex);
}

void NavigationPane::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(Theme::surface));
    // The divider takes the last pixel column, x 231 in a pane 232 wide.
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(Theme::divider));
}
