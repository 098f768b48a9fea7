/*
 * Paints a scrollable, tappable calendar from the controller's view and dates, the data source's
 * appointments and the style. Changes only mark the layout dirty and ask for a repaint;
 * ensureLayout() later rebuilds the pane, the areas and the scroll ranges in one go. Painting, hit
 * tests and geometry queries call it first, because they read what it leaves behind. The scroll
 * position lives only in the two scroll bars, and the same offsets turn content coordinates into
 * widget ones for painting and back for hits. Paging keys, the arrows and the month view's wheel
 * act on the controller, whose signals return here to invalidate the layout.
 */
#include "calendarview/calendarView.h"

#include "calendarview/calendarController.h"
#include "calendarview/calendarDataSource.h"
#include "calendarview/calendarImageSource.h"
#include "calendarview/monthPane.h"
#include "calendarview/schedulePane.h"
#include "calendarview/timeGridPane.h"
#include "calendarview/timelinePane.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int scrollBarThickness = 10;
constexpr int tapSlop = 6; // a press that moves further is a drag, not a tap
constexpr qreal headerTextLeft = 16;
constexpr qreal arrowSize = 24;
// Pixels for one wheel notch (120 angle units) and for one arrow key press; a scroll bar's single
// step is a third of it, 20.
constexpr int wheelStepPixels = 60;

// The grid pane is not told whether it shows a day or a week: that reaches it through the date
// range in its layout input. The timeline kinds break out to the shared return, which also gives
// the function a result on every path.
std::unique_ptr<CalendarPane> makePane(CalendarViewKind kind) {
    switch (kind) {
    case CalendarViewKind::Schedule:
        return std::make_unique<SchedulePane>();
    case CalendarViewKind::Day:
    case CalendarViewKind::Week:
        return std::make_unique<TimeGridPane>();
    case CalendarViewKind::Month:
        return std::make_unique<MonthPane>();
    case CalendarViewKind::TimelineDay:
    case CalendarViewKind::TimelineWeek:
    case CalendarViewKind::TimelineMonth:
        break;
    }
    return std::make_unique<TimelinePane>(kind);
}

// With an area starting at x 60 and a scroll of 200, content x 300 lands at widget x 160. The
// result is cut to the area and grown to whole pixels; it is empty when the rectangle is scrolled
// out of sight, which callers test for.
QRect toWidget(const QRectF &contentRect, const QRectF &area, QPointF contentOrigin) {
    return contentRect.translated(area.topLeft() - contentOrigin).intersected(area).toAlignedRect();
}

} // namespace

// The view starts with a controller and a data source of its own and returns to them when given
// null or when an outside one is destroyed, so the code below uses both pointers without null
// checks.
CalendarView::CalendarView(QWidget *parent)
    : QWidget(parent)
    , m_ownController(std::make_unique<CalendarController>())
    , m_ownData(std::make_unique<CalendarDataSource>())
    , m_controller(m_ownController.get())
    , m_data(m_ownData.get())
    , m_verticalBar(new QScrollBar(Qt::Vertical, this))
    , m_horizontalBar(new QScrollBar(Qt::Horizontal, this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that paintEvent() covers every pixel, so nothing is erased beforehand; the full
    // background fill there must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_verticalBar->hide();
    m_horizontalBar->hide();
    // Scrolling only repaints: boxes are kept in content coordinates, so a moved bar leaves the
    // layout valid.
    connect(m_verticalBar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connectController();
    connectDataSource();
}

CalendarView::~CalendarView() {
    // The own controller and data source go before this object's connections do: no fallback
    // to them must run while they are destroyed.
    disconnect(m_controller, nullptr, this, nullptr);
    disconnect(m_data, nullptr, this, nullptr);
}

void CalendarView::setController(CalendarController *controller) {
    CalendarController *next = controller ? controller : m_ownController.get();
    if (next == m_controller)
        return;
    // Must come before the pointer changes, or the old controller's signals would keep
    // invalidating this view.
    disconnect(m_controller, nullptr, this, nullptr);
    m_controller = next;
    connectController();
    // Another controller can have another display date, so the view scrolls to it. setDataSource()
    // leaves this flag alone and so keeps the user's scroll position.
    m_scrollPending = true;
    invalidateLayout();
}

void CalendarView::setDataSource(CalendarDataSource *dataSource) {
    CalendarDataSource *next = dataSource ? dataSource : m_ownData.get();
    if (next == m_data)
        return;
    disconnect(m_data, nullptr, this, nullptr);
    m_data = next;
    connectDataSource();
    invalidateLayout();
}

// Null is accepted and passed on to the panes in the paint context. A finished image needs a
// repaint but no new layout.
void CalendarView::setImageSource(CalendarImageSource *images) {
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    if (m_images)
        connect(m_images, &CalendarImageSource::imageReady, this, qOverload<>(&QWidget::update));
    update();
}

void CalendarView::setCalendarStyle(const CalendarStyle &style) {
    m_style = style;
    // Testing for zero and below first keeps zero out of the remainder. An interval of 45 passes
    // (32 slots a day), while 50 leaves 40 minutes over and becomes 60. Only the view's copy is
    // corrected, not the caller's style.
    if (m_style.timeIntervalMinutes <= 0 || (24 * 60) % m_style.timeIntervalMinutes != 0)
        m_style.timeIntervalMinutes = 60; // slots must tile the day
    invalidateLayout();
}

void CalendarView::connectController() {
    connect(m_controller, &CalendarController::viewChanged, this, &CalendarView::onViewChanged);
    connect(m_controller, &CalendarController::displayDateChanged, this, &CalendarView::onDisplayDateChanged);
    connect(m_controller, &CalendarController::selectedDateChanged, this, qOverload<>(&QWidget::update));
    // A controller deleted before the view: fall back to the view's own.
    connect(m_controller, &QObject::destroyed, this, [this](QObject *gone) {
        // At this point the sender is little more than a QObject, so its pointer is only compared,
        // never used. Its connections vanish with it, so the fallback needs only to connect its
        // replacement.
        if (gone == m_controller) {
            m_controller = m_ownController.get();
            connectController();
            invalidateLayout();
        }
    });
}

void CalendarView::connectDataSource() {
    connect(m_data, &CalendarDataSource::changed, this, &CalendarView::invalidateLayout);
    connect(m_data, &QObject::destroyed, this, [this](QObject *gone) {
        if (gone == m_data) {
            m_data = m_ownData.get();
            connectDataSource();
            invalidateLayout();
        }
    });
}

void CalendarView::onViewChanged() {
    m_scrollPending = true;
    invalidateLayout();
}

// A full layout is needed even where the visible range stays the same, as the header text changes
// and its width places the arrows.
void CalendarView::onDisplayDateChanged() {
    m_scrollPending = true;
    invalidateLayout();
}

// Cheap to call repeatedly: several changes before the next paint or query cost one layout.
void CalendarView::invalidateLayout() {
    m_layoutDirty = true;
    update();
}

QFont CalendarView::baseFont() const {
    return m_style.font.value_or(font());
}

// ensureLayout() measures the header text in this font and paintHeader() draws with it; if the two
// differed, the arrows would no longer sit right after the text.
QFont CalendarView::headerFont() const {
    if (m_style.headerFont)
        return *m_style.headerFont;
    QFont title = font();
    title.setPointSizeF(18);
    return title;
}

QString CalendarView::headerText() const {
    return m_controller->displayDate().date().toString(m_style.headerDateFormat);
}

CalendarDates::DateRange CalendarView::visibleDates() const {
    return CalendarDates::visibleRange(m_controller->view(), m_controller->displayDate().date(),
                                       m_style.firstDayOfWeek);
}

// Works from const queries too, so a caller gets current geometry even before the first paint. The
// order matters: areas first, since the pane lays out to the body's size, then the scroll ranges
// from its content size, and last the scroll target.
void CalendarView::ensureLayout() const {
    if (!m_layoutDirty)
        return;
    // Cleared before the work, so an invalidation arriving meanwhile is kept for the next call
    // instead of being wiped at the end.
    m_layoutDirty = false;
    const CalendarViewKind kind = m_controller->view();
    // The pane is reused while the kind stays the same, and layout() refills it.
    if (!m_pane || kind != m_paneKind) {
        m_pane = makePane(kind);
        m_paneKind = kind;
    }
    const qreal width = this->width();
    const qreal height = this->height();
    m_headerRect = QRectF(0, 0, width, m_style.headerHeight);
    const qreal top = m_pane->topHeight(m_style);
    const qreal left = m_pane->leftWidth(m_style);
    const bool vertical = m_pane->scrollDirections().testFlag(Qt::Vertical);
    const bool horizontal = m_pane->scrollDirections().testFlag(Qt::Horizontal);
    const qreal bodyTop = m_headerRect.bottom() + top;
    // Room for a bar is taken whenever the pane can scroll that way, shown or not: the content
    // length is known only after layout, which itself depends on this size. A width of 800 with a
    // left part of 60 and vertical scrolling leaves 730. The lower limit of zero covers a widget
    // smaller than its fixed parts.
    m_bodyRect = QRectF(left, bodyTop, std::max(0.0, width - left - (vertical ? scrollBarThickness : 0)),
                        std::max(0.0, height - bodyTop - (horizontal ? scrollBarThickness : 0)));
    // The top part shares the body's x and width, the left part its y and height, so one scroll
    // value per axis keeps headings and rows in line with the body.
    m_topRect = QRectF(left, m_headerRect.bottom(), m_bodyRect.width(), top);
    m_leftRect = QRectF(0, bodyTop, left, m_bodyRect.height());

    const QFontMetricsF metrics(headerFont());
    const qreal textRight = headerTextLeft + metrics.horizontalAdvance(headerText());
    const qreal arrowTop = m_headerRect.center().y() - arrowSize / 2;
    m_backRect =
        m_style.showNavigationArrows ? QRectF(textRight + 12, arrowTop, arrowSize, arrowSize) : QRectF();
    // Without arrows both rectangles are null and contain no point, so the mouse handler needs no
    // check of its own.
    m_forwardRect = m_style.showNavigationArrows ? m_backRect.translated(arrowSize + 4, 0) : QRectF();

    CalendarPaneInput input;
    input.data = m_data;
    input.range = visibleDates();
    input.displayDate = m_controller->displayDate().date();
    input.viewport = m_bodyRect.size();
    input.style = &m_style;
    input.font = baseFont();
    m_pane->layout(input);

    const QSizeF content = m_pane->contentSize();
    const auto setUp = [](QScrollBar *bar, bool allowed, qreal contentLength, qreal viewLength,
                          const QRectF &geometry) {
        // Rounded up so that the last fraction of content can be reached: 1344 over a view of
        // 700.5 gives 644. A direction the pane does not scroll in gets the range 0 to 0, which
        // pins its bar at zero.
        const int maximum = allowed ? std::max(0, int(std::ceil(contentLength - viewLength))) : 0;
        // Also pulls the current value back into range when the content has shrunk or the widget
        // has grown.
        bar->setRange(0, maximum);
        bar->setPageStep(int(viewLength));
        bar->setSingleStep(wheelStepPixels / 3);
        bar->setGeometry(geometry.toAlignedRect());
        bar->setVisible(maximum > 0);
    };
    setUp(m_verticalBar, vertical, content.height(), m_bodyRect.height(),
          QRectF(m_bodyRect.right(), m_bodyRect.top(), scrollBarThickness, m_bodyRect.height()));
    setUp(m_horizontalBar, horizontal, content.width(), m_bodyRect.width(),
          QRectF(m_bodyRect.left(), m_bodyRect.bottom(), m_bodyRect.width(), scrollBarThickness));
    // Only after the ranges are set, because setValue() clamps to them and a target would be cut
    // to the old content. The flag is set for navigation alone, so a resize or a data change does
    // not move the user away.
    if (m_scrollPending) {
        m_scrollPending = false;
        const QPointF target = m_pane->scrollTarget(m_controller->displayDate());
        m_horizontalBar->setValue(int(target.x()));
        m_verticalBar->setValue(int(target.y()));
    }
}

QPoint CalendarView::scrollOffset() const {
    ensureLayout();
    return {m_horizontalBar->value(), m_verticalBar->value()};
}

// Laying out first uses up any pending scroll target, which would otherwise overwrite this offset
// at the next paint. Values outside the ranges are clamped by the bars.
void CalendarView::setScrollOffset(QPoint offset) {
    ensureLayout();
    m_horizontalBar->setValue(offset.x());
    m_verticalBar->setValue(offset.y());
}

void CalendarView::paintEvent(QPaintEvent *) {
    ensureLayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_style.background);

    CalendarPaintContext context;
    context.data = m_data;
    context.style = &m_style;
    context.font = baseFont();
    // The clock is read once and today is taken from it, so the two cannot disagree around
    // midnight.
    context.now = m_controller->now();
    context.today = context.now.date();
    context.selected = m_controller->selectedDate();
    context.images = m_images;
    context.devicePixelRatio = devicePixelRatioF();

    const QPointF scroll(m_horizontalBar->value(), m_verticalBar->value());
    painter.save();
    painter.setClipRect(m_bodyRect);
    // Moves the painter so that the content point at the scroll offset falls on the body's top
    // left corner: with the body at y 112 and a scroll of 200, content y 200 is painted at 112.
    painter.translate(m_bodyRect.topLeft() - scroll);
    m_pane->paintBody(painter, QRectF(scroll, m_bodyRect.size()), context);
    painter.restore();
    if (!m_topRect.isEmpty()) {
        painter.save();
        painter.setClipRect(m_topRect);
        // The headings follow only the horizontal scroll; the left part below follows only the
        // vertical one.
        painter.translate(m_topRect.left() - scroll.x(), m_topRect.top());
        m_pane->paintTop(painter, QRectF(scroll.x(), 0, m_topRect.width(), m_topRect.height()), context);
        painter.restore();
    }
    if (!m_leftRect.isEmpty()) {
        painter.save();
        painter.setClipRect(m_leftRect);
        painter.translate(m_leftRect.left(), m_leftRect.top() - scroll.y());
        m_pane->paintLeft(painter, QRectF(0, scroll.y(), m_leftRect.width(), m_leftRect.height()), context);
        painter.restore();
        // Drawn after restore(), in widget coordinates and unclipped, so that the line runs
        // through the corner beside the headings too.
        CalendarPaneHelpers::verticalLine(painter, m_leftRect.right() - 1, m_topRect.top(),
                                          m_leftRect.bottom(), m_style.gridLineColor);
    }
    paintHeader(painter);
}

void CalendarView::paintHeader(QPainter &painter) const {
    painter.fillRect(m_headerRect, m_style.headerBackground);
    painter.setFont(headerFont());
    painter.setPen(m_style.headerTextColor);
    painter.drawText(m_headerRect.adjusted(headerTextLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     headerText());
    if (!m_style.showNavigationArrows)
        return;
    painter.setPen(QPen(m_style.headerTextColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The sign mirrors one shape. Reach is 4.8, so for the back arrow the outer points lie 2.4
    // right of the centre and the tip 2.4 left of it.
    for (const auto &[area, direction] : {std::pair{m_backRect, -1.0}, std::pair{m_forwardRect, 1.0}}) {
        const QPointF centre = area.center();
        const qreal reach = arrowSize / 5;
        const QPointF chevron[] = {centre + QPointF(-direction * reach / 2, -reach),
                                   centre + QPointF(direction * reach / 2, 0),
                                   centre + QPointF(-direction * reach / 2, reach)};
        painter.drawPolyline(chevron, 3);
    }
}

// Undoes the translations of paintEvent(), so both must change together. On a shared edge the
// first area tested wins, as QRectF::contains() includes edges. The arrows count as header here,
// while the corner beside the headings and the scroll bar strips yield an element of None.
CalendarTapDetails CalendarView::hitTest(QPoint position) const {
    ensureLayout();
    const QPointF at = position;
    const QPointF scroll(m_horizontalBar->value(), m_verticalBar->value());
    if (m_headerRect.contains(at)) {
        CalendarTapDetails details;
        details.element = CalendarElement::Header;
        details.date = m_controller->displayDate();
        return details;
    }
    if (m_bodyRect.contains(at))
        return m_pane->hitBody(at - m_bodyRect.topLeft() + scroll);
    if (m_topRect.contains(at))
        return m_pane->hitTop(QPointF(at.x() - m_topRect.left() + scroll.x(), at.y() - m_topRect.top()));
    if (m_leftRect.contains(at))
        return m_pane->hitLeft(QPointF(at.x() - m_leftRect.left(), at.y() - m_leftRect.top() + scroll.y()));
    return {};
}

// An appointment can give several rectangles, one for each piece in sight, or none when all are
// scrolled away.
QList<QRect> CalendarView::appointmentRects(qint64 appointmentId) const {
    ensureLayout();
    QList<QRect> rects;
    const QPointF scroll(m_horizontalBar->value(), m_verticalBar->value());
    for (const AppointmentBox &box : m_pane->appointmentBoxes()) {
        // The index is valid only for the data the layout was made from, which is why the layout
        // is brought up to date first.
        if (m_data->appointments()[box.appointment].id != appointmentId)
            continue;
        const QRect shown = toWidget(box.rect, m_bodyRect, scroll);
        if (!shown.isEmpty())
            rects.append(shown);
    }
    return rects;
}

QList<CalendarMoreMark> CalendarView::moreMarks() const {
    ensureLayout();
    QList<CalendarMoreMark> marks;
    const QPointF scroll(m_horizontalBar->value(), m_verticalBar->value());
    for (const MoreBox &more : m_pane->moreBoxes()) {
        const QRect shown = toWidget(more.rect, m_bodyRect, scroll);
        if (!shown.isEmpty())
            marks.append({more.day, more.hiddenCount, shown});
    }
    return marks;
}

// Only the row's vertical extent is used, stretched over the full width of the left part. The
// result is empty for an unknown resource, a view without resource rows or a row out of sight.
QRect CalendarView::resourceHeaderRect(qint64 resourceId) const {
    ensureLayout();
    for (const auto &[id, row] : m_pane->resourceRows())
        if (id == resourceId)
            return toWidget(QRectF(0, row.top(), m_leftRect.width(), row.height()), m_leftRect,
                            QPointF(0, m_verticalBar->value()));
    return {};
}

QStringList CalendarView::timeSlotLabels() const {
    ensureLayout();
    return m_pane->timeSlotLabels();
}

void CalendarView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    invalidateLayout();
}

void CalendarView::changeEvent(QEvent *event) {
    // Fonts the style leaves unset derive from the widget's, so text sizes and the arrow positions
    // may change.
    if (event->type() == QEvent::FontChange)
        invalidateLayout();
    QWidget::changeEvent(event);
}

void CalendarView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressPosition = event->position().toPoint();
}

void CalendarView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    const QPoint position = event->position().toPoint();
    // The distance is horizontal plus vertical: 3 and 3 pixels still make a tap, 4 and 3 do not.
    if ((position - m_pressPosition).manhattanLength() > tapSlop)
        return;
    ensureLayout();
    // The arrows lie inside the header, so they are tested before hitTest(), which would report a
    // header tap. They page without emitting tapped().
    if (m_backRect.contains(position))
        return m_controller->backward();
    if (m_forwardRect.contains(position))
        return m_controller->forward();
    const CalendarTapDetails details = hitTest(position);
    // The selection is set before the signal, so a receiver of tapped() already finds the new date
    // in the controller. Taps on appointments or headings leave it unchanged.
    if (details.element == CalendarElement::CalendarCell)
        m_controller->setSelectedDate(details.date);
    emit tapped(details);
}

void CalendarView::wheelEvent(QWheelEvent *event) {
    ensureLayout();
    const QPoint angle = event->angleDelta();
    if (m_controller->view() == CalendarViewKind::Month) {
        // The month view pages instead of scrolling. Fine-grained wheels send parts of a notch, so
        // they are summed: three deltas of 40 turn one page back, and what is left over counts
        // towards the next.
        m_wheelRemainder += angle.y();
        while (m_wheelRemainder >= 120) {
            m_wheelRemainder -= 120;
            m_controller->backward();
        }
        while (m_wheelRemainder <= -120) {
            m_wheelRemainder += 120;
            m_controller->forward();
        }
        return event->accept();
    }
    // Devices that report pixels are followed exactly; for others a notch of 120 becomes 60
    // pixels.
    const QPoint pixels = event->pixelDelta().isNull() ? angle * wheelStepPixels / 120 : event->pixelDelta();
    // With Shift held, the vertical wheel movement scrolls sideways and the vertical position
    // stays.
    const bool sideways = event->modifiers().testFlag(Qt::ShiftModifier);
    const int along = sideways ? pixels.y() : pixels.x();
    const int down = sideways ? 0 : pixels.y();
    // Subtracted because a positive delta means moving towards the start of the content. The bars
    // clamp at their ends.
    m_horizontalBar->setValue(m_horizontalBar->value() - along);
    m_verticalBar->setValue(m_verticalBar->value() - down);
    event->accept();
}

void CalendarView::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        return m_controller->backward();
    case Qt::Key_PageDown:
        return m_controller->forward();
    case Qt::Key_Home:
        return m_controller->today();
    case Qt::Key_Up:
        // In a direction without scroll range the bar stays at zero, so the arrow keys have no
        // effect there.
        return m_verticalBar->setValue(m_verticalBar->value() - wheelStepPixels);
    case Qt::Key_Down:
        return m_verticalBar->setValue(m_verticalBar->value() + wheelStepPixels);
    case Qt::Key_Left:
        return m_horizontalBar->setValue(m_horizontalBar->value() - wheelStepPixels);
    case Qt::Key_Right:
        return m_horizontalBar->setValue(m_horizontalBar->value() + wheelStepPixels);
    default:
        QWidget::keyPressEvent(event);
    }
}

bool CalendarView::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const CalendarTapDetails details = hitTest(help->pos());
        if (details.element != CalendarElement::Appointment) {
            // Removes a tip still showing from an appointment the pointer has left.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // An appointment hit carries the tapped appointment in its list; first() must not be
        // called on an empty one, so the element test above has to come before it.
        const CalendarAppointment &appointment = details.appointments.first();
        QString text = appointment.subject + QLatin1Char('\n') +
                       CalendarPaneHelpers::timeRange(appointment.start.toLocalTime(),
                                                      appointment.end.toLocalTime(), m_style.timeSlotFormat);
        if (!appointment.location.isEmpty())
            text += QLatin1Char('\n') + appointment.location;
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}
