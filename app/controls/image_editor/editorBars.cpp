/*
 * Builds and paints the editor's bars, their buttons and the trash can. Clicks go to
 * CustomImageEditorState or out as signals, and what is highlighted or visible is read back from
 * the panel's observables instead of being set by the click. Each follower is therefore also run
 * once during construction, since `changed` reports only later changes. The bars and the can keep
 * using the state through references, so it must outlive them.
 */
#include "controls/image_editor/editorBars.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "provider/editor/customImageEditorState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The label is kept as the button's text, from which paintEvent draws it.
EditorToolButton::EditorToolButton(Icon icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(9));
}

// An unchanged value costs no repaint, so showTool() can set all buttons each time.
void EditorToolButton::setCurrent(bool current) {
    if (m_current == current)
        return;
    m_current = current;
    update();
}

void EditorToolButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // At the control bar's 56 by 52 the icon takes x 15 to 41 and y 4 to 30, and the label has the
    // 20 pixels from y 32 down.
    const QRectF iconBox(QPointF((width() - 26) / 2.0, 4), QSizeF(26, 26));
    Icons::paint(painter, iconBox, m_icon, QColor::fromRgba(m_current ? currentIconColor : iconColor));
    painter.setPen(QColor::fromRgba(m_current ? currentLabelColor : labelColor));
    painter.setFont(font());
    painter.drawText(QRectF(0, 32, width(), height() - 32), Qt::AlignHCenter | Qt::AlignTop, text());
}

EditorIconButton::EditorIconButton(Icon icon, QColor color, int side, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_color(color)
    , m_side(side) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
}

void EditorIconButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The 5-pixel inset leaves a larger area to click than is drawn: a side of 36 shows a 26-pixel
    // icon, one of 30 a 20-pixel icon.
    Icons::paint(painter, QRectF(rect()).adjusted(5, 5, -5, -5), m_icon, m_color);
}

PaletteCircle::PaletteCircle(QRgb color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color) {
    setCursor(Qt::PointingHandCursor);
    // The widget has the same size selected or not, so marking a circle does not shift its
    // neighbours.
    setFixedSize(sizeHint());
}

void PaletteCircle::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void PaletteCircle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the 29-pixel widget, the selected circle starts at 2 and the other at 4. The
    // coloured disc is the diameter less the border on both sides: 23 pixels when selected, 17
    // when not.
    const qreal diameter = m_selected ? 25 : 21;
    const qreal border = m_selected ? 1 : 2;
    const QRectF circle(QPointF((width() - diameter) / 2, (height() - diameter) / 2),
                        QSizeF(diameter, diameter));
    // A faint ring keeps the white border visible on the white bar.
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(Qt::white);
    // The ellipse is grown by half the pen's width so that the ring lies outside the white disc.
    // It makes 27 pixels for a selected circle, still inside the widget.
    painter.drawEllipse(circle.adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_color));
    painter.drawEllipse(circle.adjusted(border, border, -border, -border));
}

PaletteRow::PaletteRow(const QString &namePrefix, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    for (std::size_t i = 0; i < ImageEditorPalette::colors.size(); ++i) {
        auto *circle = new PaletteCircle(ImageEditorPalette::colors[i], this);
        // With the prefix "paletteColor" the first circle is named paletteColor0.
        circle->setObjectName(namePrefix + QString::number(i));
        m_layout->addWidget(circle);
        m_circles.append(circle);
        connect(circle, &QAbstractButton::clicked, this, [this, circle] { emit chosen(circle->color()); });
    }
}

// Matches by colour value, not by position. A colour that is not in the palette leaves no circle
// marked.
void PaletteRow::setSelected(QRgb color) {
    for (PaletteCircle *circle : std::as_const(m_circles))
        circle->setSelected(circle->color() == color);
}

EditorTopBar::EditorTopBar(CustomImageEditorState &state, QWidget *parent)
    : QWidget(parent) {
    setObjectName(u"editorTopBar"_s);
    setFixedHeight(barHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 16, 0);
    auto *back = new EditorIconButton(Icon::ArrowLeft, QColor(0x33, 0x33, 0x33), 36, this);
    back->setObjectName(u"editorBack"_s);
    back->setToolTip(u"返回"_s);
    layout->addWidget(back);
    layout->addStretch();
    m_reset = new QPushButton(u"重置"_s, this);
    m_reset->setObjectName(u"resetRotation"_s);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setFlat(true);
    m_reset->setStyleSheet(
        u"QPushButton { color: #333333; background: transparent; border: none; font-size: 15px; }"_s);
    layout->addWidget(m_reset);
    connect(back, &QAbstractButton::clicked, this, &EditorTopBar::backRequested);
    connect(m_reset, &QPushButton::clicked, &state, &CustomImageEditorState::resetRotation);
    // The button is visible only while the rotation tool is current; connected to the observable
    // and called once for the starting state.
    const auto follow = [this, &state] {
        m_reset->setVisible(state.panelController().operateType().value() == OperateType::rotated);
    };
    connect(&state.panelController().operateType(), &ObservableBase::changed, this, follow);
    follow();
}

void EditorTopBar::paintEvent(QPaintEvent *) {
    // Painted by hand so that the canvas under the bar does not show through.
    QPainter(this).fillRect(rect(), Qt::white);
}

// The fixed height holds both rows: of 105 pixels the margins take 12, the tools 52 and the
// palette row 30, which leaves 11 for spacing. Taller buttons need a larger barHeight.
EditorControlBar::EditorControlBar(CustomImageEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state) {
    setObjectName(u"editorControlBar"_s);
    setFixedHeight(barHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin, 6, sideMargin, 6);
    column->setSpacing(2);

    m_paletteRow = new QWidget(this);
    auto *paletteLayout = new QHBoxLayout(m_paletteRow);
    paletteLayout->setContentsMargins(0, 0, 0, 0);
    paletteLayout->setSpacing(0);
    auto *palette = new PaletteRow(u"paletteColor"_s, m_paletteRow);
    paletteLayout->addWidget(palette);
    paletteLayout->addSpacing(35);
    auto *line = new QWidget(m_paletteRow);
    line->setFixedSize(1, 20);
    line->setStyleSheet(u"background: #FFC107;"_s);
    paletteLayout->addWidget(line);
    paletteLayout->addSpacing(12);
    auto *undo = new EditorIconButton(Icon::Undo2, QColor(0x33, 0x33, 0x33), 30, m_paletteRow);
    undo->setObjectName(u"undoButton"_s);
    undo->setToolTip(u"撤销"_s);
    paletteLayout->addWidget(undo);
    paletteLayout->addStretch();
    column->addWidget(m_paletteRow);
    // Takes up the space of the palette row when that is hidden, so the tools stay at the bottom.
    column->addStretch();

    auto *tools = new QHBoxLayout;
    tools->setSpacing(12);
    m_brush = new EditorToolButton(Icon::Brush, u"线条"_s, this);
    m_brush->setObjectName(u"toolBrush"_s);
    m_text = new EditorToolButton(Icon::Type, u"批注"_s, this);
    m_text->setObjectName(u"toolText"_s);
    m_rotate = new EditorToolButton(Icon::RotateCw, u"旋转"_s, this);
    m_rotate->setObjectName(u"toolRotate"_s);
    for (EditorToolButton *button : {m_brush, m_text, m_rotate}) {
        button->setFixedSize(56, 52);
        tools->addWidget(button);
    }
    tools->addStretch();
    auto *done = new QPushButton(u"完成"_s, this);
    done->setObjectName(u"editorDone"_s);
    done->setCursor(Qt::PointingHandCursor);
    done->setFixedSize(72, 34);
    done->setStyleSheet(u"QPushButton { color: white; background: #7E91FA; border: none; border-radius: 8px;"
                        u" font-size: 14px; } QPushButton:pressed { background: #6A7EEB; }"_s);
    tools->addWidget(done, 0, Qt::AlignVCenter);
    column->addLayout(tools);

    EditorPanelController &panel = state.panelController();
    connect(m_brush, &QAbstractButton::clicked, &state, &CustomImageEditorState::tapBrush);
    // tapText() decides whether a note may be written now; only if it agrees is the editor told to
    // open the page.
    connect(m_text, &QAbstractButton::clicked, this, [this] {
        if (m_state.tapText())
            emit textToolOpened();
    });
    connect(m_rotate, &QAbstractButton::clicked, &state, &CustomImageEditorState::tapRotate);
    connect(done, &QPushButton::clicked, this, &EditorControlBar::doneRequested);
    connect(undo, &QAbstractButton::clicked, &state, &CustomImageEditorState::undo);
    connect(palette, &PaletteRow::chosen, &state, &CustomImageEditorState::selectColor);
    // The mark follows the panel's colour, so a colour set from elsewhere is shown too. The
    // palette is the context object, which ends the connection when it is destroyed.
    connect(&panel.colorSelected(), &ObservableBase::changed, palette,
            [palette, &panel] { palette->setSelected(panel.colorSelected().value()); });
    palette->setSelected(panel.colorSelected().value());
    connect(&panel.operateType(), &ObservableBase::changed, this, &EditorControlBar::showTool);
    showTool();
}

void EditorControlBar::showTool() {
    const OperateType tool = m_state.panelController().operateType().value();
    // The mosaic tool also shows the palette row, although no button here is marked for it.
    m_paletteRow->setVisible(tool == OperateType::brush || tool == OperateType::mosaic);
    m_brush->setCurrent(tool == OperateType::brush);
    m_text->setCurrent(tool == OperateType::text);
    m_rotate->setCurrent(tool == OperateType::rotated);
}

void EditorControlBar::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), Qt::white);
}

TrashCanView::TrashCanView(CustomImageEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state) {
    setObjectName(u"trashCan"_s);
    // The size comes from the panel, which also supplies the rectangle the editor slides the can
    // to.
    setFixedSize(EditorPanelController::trashCanSize.toSize());
    // Lets the mouse through, so the can does not take events from the widgets it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&state.panelController().trashCanColor(), &ObservableBase::changed, this, [this] { update(); });
}

// The colour is the one source of the state: any value other than the idle colour counts as
// active. Caption, ink and fill all derive from it and so change together.
bool TrashCanView::isActive() const {
    return m_state.panelController().trashCanColor().value() != EditorPanelController::trashCanIdleColor;
}

// Each step of a slide moves the widget and so reports here, which keeps the panel's rectangle at
// the place where the can is seen and not where it will stop. The geometry is in the parent's
// coordinates.
void TrashCanView::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    m_state.panelController().setTrashCanShownRect(QRectF(geometry()));
}

QString TrashCanView::text() const {
    return isActive() ? u"释放后删除"_s : u"移动到此处删除"_s;
}

void TrashCanView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the 1-pixel outline on pixel centres, so the line is
    // crisp and is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 12, 12);
    painter.setPen(Qt::NoPen);
    // Painted over the white box, so a translucent colour tints white and not the canvas beneath.
    painter.setBrush(QColor::fromRgba(m_state.panelController().trashCanColor().value()));
    painter.drawRoundedRect(box, 12, 12);
    // Red on white while idle; white on the red box while a note is over it.
    const QColor ink = isActive() ? QColor(Qt::white) : QColor(0xFF, 0x3B, 0x30);
    // The bin ends at y 38 and the caption's strip runs from 44 to 68, so the two stay apart.
    Icons::paint(painter, QRectF((width() - 28) / 2.0, 10, 28, 28), Icon::Trash2, ink);
    painter.setPen(ink);
    painter.setFont(Theme::font(9));
    painter.drawText(QRectF(0, 44, width(), 24), Qt::AlignCenter, text());
}
