#pragma once

#include "calendarview/calendarDates.h"
#include "calendarview/calendarStyle.h"
#include "calendarview/calendarTypes.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QStringList>

#include <optional>

class CalendarDataSource;
class CalendarImageSource;
class QFontMetricsF;
class QPainter;

// What a layout is computed from; a change of any of it means a new layout.
struct CalendarPaneInput {
    const CalendarDataSource *data = nullptr;
    CalendarDates::DateRange range;
    QDate displayDate;
    QSizeF viewport; // visible size of the scrolling body
    const CalendarStyle *style = nullptr;
    QFont font;
};

// What only painting needs; it changes without a new layout.
struct CalendarPaintContext {
    const CalendarDataSource *data = nullptr;
    const CalendarStyle *style = nullptr;
    QFont font;
    QDate today;
    QDateTime now;
    QDateTime selected;
    CalendarImageSource *images = nullptr;
    qreal devicePixelRatio = 1.0;
};

// One appointment, or the piece of it that falls on one day, placed in content coordinates.
struct AppointmentBox {
    int appointment = -1; // index into the data source's appointments
    QRectF rect;
    QDate day;
    int row = -1; // timeline views: the resource row
    std::optional<qint64> resourceId;
    // Fitted to the box when it is first painted: most boxes of a layout are never in sight.
    mutable bool textsFitted = false;
    mutable QStaticText title;
    mutable QStaticText detail; // a second line where there is room, else empty
};

// The "+N" mark of a day (and, in timelines, a row) whose appointments do not all fit.
struct MoreBox {
    QRectF rect;
    QDate day;
    int row = -1;
    std::optional<qint64> resourceId;
    int hiddenCount = 0;
};

// One kind of calendar page: lays out the visible appointments once per change of data, dates
// or size, then paints and hit-tests from that layout. The body scrolls; the top (headings) and
// left (time ruler, resources) parts scroll with it along one axis.
//
// Coordinates: the body and its hits are in content coordinates; the top part gets content x
// and its own y; the left part its own x and content y.
class CalendarPane {
public:
    virtual ~CalendarPane() = default;

    virtual Qt::Orientations scrollDirections() const = 0;
    virtual qreal topHeight(const CalendarStyle &style) const = 0;
    virtual qreal leftWidth(const CalendarStyle &style) const = 0;

    virtual void layout(const CalendarPaneInput &input) = 0;

    QSizeF contentSize() const { return m_contentSize; }
    const QList<AppointmentBox> &appointmentBoxes() const { return m_boxes; }
    const QList<MoreBox> &moreBoxes() const { return m_more; }
    // Labels of the time slots the view shows, where it has any.
    virtual QStringList timeSlotLabels() const { return {}; }
    // Where the body scrolls to for a display date and time (content coordinates).
    virtual QPointF scrollTarget(const QDateTime &display) const;
    // Timeline views: the rows' resources in content y; empty elsewhere.
    virtual QList<QPair<qint64, QRectF>> resourceRows() const { return {}; }

    virtual void paintBody(QPainter &painter, const QRectF &visible,
                           const CalendarPaintContext &context) const = 0;
    virtual void paintTop(QPainter &painter, const QRectF &visible,
                          const CalendarPaintContext &context) const;
    virtual void paintLeft(QPainter &painter, const QRectF &visible,
                           const CalendarPaintContext &context) const;

    virtual CalendarTapDetails hitBody(QPointF position) const = 0;
    virtual CalendarTapDetails hitTop(QPointF position) const;
    virtual CalendarTapDetails hitLeft(QPointF position) const;

protected:
    void startLayout(const CalendarPaneInput &input);
    // The topmost box or more mark at a content position.
    const AppointmentBox *boxAt(QPointF position) const;
    const MoreBox *moreAt(QPointF position) const;

    CalendarTapDetails appointmentTap(const AppointmentBox &box, const QDateTime &at) const;
    // A day or slot tap carrying the day's appointments (of one resource when given).
    CalendarTapDetails dayTap(CalendarElement element, const QDateTime &at,
                              std::optional<qint64> resourceId = std::nullopt) const;
    // Gives a box its texts: the subject (after the start time where m_timeInTitle and it
    // starts that day) and, where m_twoLineBoxes and there is room, the time range.
    virtual void fitTexts(const AppointmentBox &box) const;
    void ensureTexts(const AppointmentBox &box) const {
        if (!box.textsFitted)
            fitTexts(box);
        box.textsFitted = true;
    }
    // "9:00 - 10:30" in the style's time format, from a cache: formatting is slow.
    QString timeRangeText(int appointment) const;
    const QString &timeText(const QTime &time) const;

    void paintBoxes(QPainter &painter, const QRectF &visible, const CalendarPaintContext &context) const;

    const CalendarDataSource *m_data = nullptr;
    CalendarDates::DateRange m_range;
    QDate m_displayDate;
    QSizeF m_viewport;
    CalendarStyle m_style;
    QFont m_font;
    QSizeF m_contentSize;
    QList<AppointmentBox> m_boxes;
    QList<MoreBox> m_more;
    bool m_twoLineBoxes = false;
    bool m_timeInTitle = false;

private:
    mutable QHash<int, QString> m_timeTexts;
};

namespace CalendarPaneHelpers {

// Lanes for overlapping intervals, as in a day column or a timeline row. `intervals` are
// sorted by begin; an item's lane is the first one free at its begin, and every item of a
// group of transitively overlapping items learns how many lanes its group needs.
struct Lane {
    int lane = 0;
    int groupLanes = 1;
    int span = 1; // lanes it may take from its own rightwards, while they are free all its length
};
QList<Lane> assignLanes(const QList<QPair<qreal, qreal>> &intervals);

// Wall-clock minutes from the start of `origin` to `moment` (local): what the grids are laid
// out by, without a time-zone conversion per call.
qreal minutesFrom(QDate origin, const QDateTime &moment);

QColor appointmentColor(const CalendarAppointment &appointment, const CalendarStyle &style);
// Hairlines as one-pixel fills: stroking long translucent lines costs a hundred times more.
void horizontalLine(QPainter &painter, qreal y, qreal left, qreal right, const QColor &colour);
void verticalLine(QPainter &painter, qreal x, qreal top, qreal bottom, const QColor &colour);
// `top` laid over the opaque `bottom`: a tint filled as an opaque colour needs no blending.
QColor over(const QColor &top, const QColor &bottom);
// The weekend and today tints of a day's area, where it has any.
void paintDayBackground(QPainter &painter, const QRectF &area, QDate day,
                        const CalendarPaintContext &context);
// Dark text on light colours, white on dark ones.
QColor textColorOn(const QColor &background);
// "9:00 - 10:30"; dates are added for a span that leaves its day.
QString timeRange(const QDateTime &start, const QDateTime &end, const QString &timeFormat);
// An elided text, or nothing where hardly more than the ellipsis would be left.
QString fitted(const QFontMetricsF &metrics, const QString &text, qreal width);
void paintMoreBox(QPainter &painter, const MoreBox &more, const CalendarPaintContext &context);
// A resource's avatar, or a circle in its colour with the first letter of its name.
void paintAvatar(QPainter &painter, const QRectF &circle, const CalendarResource &resource,
                 const CalendarPaintContext &context);

} // namespace CalendarPaneHelpers
