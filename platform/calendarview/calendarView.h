#pragma once

#include "calendarview/calendarDates.h"
#include "calendarview/calendarStyle.h"
#include "calendarview/calendarTypes.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CalendarController;
class CalendarDataSource;
class CalendarImageSource;
class CalendarPane;
class QScrollBar;

// A "+N" mark as shown, in widget coordinates.
struct CalendarMoreMark {
    QDate day;
    int hiddenCount = 0;
    QRect rect;
};

// The calendar: a title bar with the display date, then the controller's view of the data
// source's appointments. Everything is painted from a layout made once per change of data,
// dates, view or size; scrolling only moves it. Taps are reported with what they hit.
//
// Keys: Page Up / Page Down go a page back or forward, Home goes to today. The wheel scrolls
// (with Shift sideways); in the month view it turns the month.
class CalendarView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarView(QWidget *parent = nullptr);
    ~CalendarView() override;

    // The view has a controller and a data source of its own until others are set; set ones
    // are not owned and may be shared. A null pointer returns to the view's own.
    CalendarController *controller() const { return m_controller; }
    void setController(CalendarController *controller);
    CalendarDataSource *dataSource() const { return m_data; }
    void setDataSource(CalendarDataSource *dataSource);
    // Where resource avatars come from (not owned); without one, placeholders are drawn.
    void setImageSource(CalendarImageSource *images);

    const CalendarStyle &calendarStyle() const { return m_style; }
    void setCalendarStyle(const CalendarStyle &style);

    // What a tap at `position` (widget coordinates) would report.
    CalendarTapDetails hitTest(QPoint position) const;
    // The visible boxes of an appointment (several where it spans days or resources).
    QList<QRect> appointmentRects(qint64 appointmentId) const;
    QList<CalendarMoreMark> moreMarks() const;
    // Timeline views: the visible part of a resource's avatar-and-name cell.
    QRect resourceHeaderRect(qint64 resourceId) const;
    // The labels of the current view's time slots (day, week and timeline day and week).
    QStringList timeSlotLabels() const;
    CalendarDates::DateRange visibleDates() const;

    QPoint scrollOffset() const;
    void setScrollOffset(QPoint offset);

    QSize sizeHint() const override { return {1000, 700}; }

signals:
    void tapped(const CalendarTapDetails &details);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void connectController();
    void connectDataSource();
    void onViewChanged();
    void onDisplayDateChanged();
    void invalidateLayout();
    void ensureLayout() const;
    void scrollToDisplayDate();
    QFont baseFont() const;
    QFont headerFont() const;
    QString headerText() const;
    void paintHeader(QPainter &painter) const;

    std::unique_ptr<CalendarController> m_ownController;
    std::unique_ptr<CalendarDataSource> m_ownData;
    CalendarController *m_controller = nullptr;
    CalendarDataSource *m_data = nullptr;
    QPointer<CalendarImageSource> m_images;
    CalendarStyle m_style;
    QScrollBar *m_verticalBar = nullptr;
    QScrollBar *m_horizontalBar = nullptr;

    // The layout cache: rebuilt by ensureLayout() when dirty.
    mutable std::unique_ptr<CalendarPane> m_pane;
    mutable CalendarViewKind m_paneKind = CalendarViewKind::Week;
    mutable bool m_layoutDirty = true;
    mutable QRectF m_headerRect;
    mutable QRectF m_topRect;
    mutable QRectF m_leftRect;
    mutable QRectF m_bodyRect;
    mutable QRectF m_backRect; // the header's navigation arrows
    mutable QRectF m_forwardRect;
    mutable bool m_scrollPending = true; // scroll to the display date after the next layout

    QPoint m_pressPosition;
    bool m_pressed = false;
    int m_wheelRemainder = 0;
};
