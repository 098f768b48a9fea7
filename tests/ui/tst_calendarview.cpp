// The calendar component: date arithmetic, the day index, layouts of every view, taps, the
// controller's navigation and the timeline's resource rows with their avatars.
#include "calendarview/calendarController.h"
#include "calendarview/calendarDataSource.h"
#include "calendarview/calendarDates.h"
#include "calendarview/calendarImageSource.h"
#include "calendarview/calendarView.h"

#include "testEnvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Expected dates in the tests are written out against this day: its week runs from 14 to 20
// December and its month grid starts on 30 November. Moving it means recomputing those literals.
const QDate today(2026, 12, 15); // a Tuesday

// Builds a local time. Hour 24 is not a valid QTime, so a midnight end is written as hour 0 of the
// next day.
QDateTime at(QDate day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute));
}

// Start and end are stored exactly as given, without any ordering or validity check. The day index
// test relies on this to pass in an invalid start and an end that precedes its start.
CalendarAppointment appointment(qint64 id, const QDateTime &start, const QDateTime &end,
                                QList<qint64> resources = {}) {
    CalendarAppointment a;
    a.id = id;
    a.subject = u"日程 %1"_s.arg(id);
    a.start = start;
    a.end = end;
    a.color = QColor(0xA9, 0xD1, 0xBD);
    a.resourceIds = std::move(resources);
    return a;
}

// The picture's address is derived from the id, so id 10 asks for 10.png. The avatar test builds
// the same address by hand to deliver the picture. The default colour is the one that test uses as
// its placeholder.
CalendarResource resource(qint64 id, const QString &name, QColor colour = QColor(0xFF, 0x33, 0x33)) {
    return {id, name, colour, QUrl(u"https://pictures.test/%1.png"_s.arg(id))};
}

// A calendar shown offscreen at a fixed size and a fixed "now".
struct Calendar {
    // Members are destroyed in reverse order, so the view goes first, while the controller and the
    // data source it points to still exist.
    CalendarController controller;
    CalendarDataSource data;
    CalendarView view;

    // The clock is replaced before anything else, so no step here depends on the real time. View
    // kind and display date are in place before the view is attached, and the fixed size keeps the
    // geometry checks repeatable.
    explicit Calendar(CalendarViewKind kind, QDateTime display = at(today, 8, 45)) {
        // 10:30 differs from the default display time of 8:45, which lets a test tell a jump to
        // "now" from a date that never moved.
        controller.setNowFunction([] { return at(today, 10, 30); });
        controller.setView(kind);
        controller.setDisplayDate(display);
        view.setController(&controller);
        view.setDataSource(&data);
        view.resize(1600, 900);
        view.show();
    }

    // Sends a real left click to the view and returns what its tapped signal carried. If the click
    // produced no tap, or more than one, the result is a default-constructed value, so the
    // caller's comparisons decide the outcome.
    CalendarTapDetails click(QPoint position) {
        // The spy lives only for this call, so taps from earlier clicks are not counted.
        QSignalSpy taps(&view, &CalendarView::tapped);
        QTest::mouseClick(&view, Qt::LeftButton, {}, position);
        if (taps.size() != 1)
            return {};
        return taps.first().first().value<CalendarTapDetails>();
    }
};

// Avatars that arrive when the test says so.
class ManualImageSource : public CalendarImageSource {
public:
    // Records the request even when there is nothing to return, so a test can check that the view
    // asked. The picture is a plain filled square of the requested size; the pixel ratio is
    // ignored.
    QImage circularImage(const QUrl &url, QSize size, qreal) override {
        requested.append(url);
        // A null image means "not here yet"; the view has to draw something else until imageReady
        // arrives.
        if (!ready.contains(url))
            return {};
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(ready.value(url));
        return picture;
    }
    // The picture is stored before the signal goes out, because a directly connected receiver may
    // ask for it again while the signal is still being emitted.
    void deliver(const QUrl &url, QColor colour) {
        ready.insert(url, colour);
        emit imageReady(url);
    }
    QList<QUrl> requested;
    QHash<QUrl, QColor> ready;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. Helpers therefore belong in the plain private section. Because Q_OBJECT
// is used in a .cpp file, the .moc include at the end is required.
class CalendarViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The spies carry CalendarTapDetails inside a QVariant, so
    // the type has to be known to the meta-type system.
    void initTestCase() { qRegisterMetaType<CalendarTapDetails>(); }

    void weeksStartOnMonday_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("weekStart");
        QTest::newRow("Monday is its own start") << QDate(2026, 12, 14) << QDate(2026, 12, 14);
        QTest::newRow("Tuesday") << QDate(2026, 12, 15) << QDate(2026, 12, 14);
        QTest::newRow("Sunday belongs to the week before it") << QDate(2026, 12, 20) << QDate(2026, 12, 14);
        // 3 January 2027 is a Sunday, and six days back from it lies Monday 28 December 2026, so
        // the week start falls in the previous year.
        QTest::newRow("across a year") << QDate(2027, 1, 3) << QDate(2026, 12, 28);
    }
    // Checks the same rule at two levels: the bare date function, then the ranges that a week view
    // and a week timeline report for a display date at 9:00 on that day.
    void weeksStartOnMonday() {
        QFETCH(QDate, date);
        QFETCH(QDate, weekStart);
        QCOMPARE(CalendarDates::weekStart(date, Qt::Monday), weekStart);
        Calendar week(CalendarViewKind::Week, at(date, 9));
        QCOMPARE(week.view.visibleDates().first, weekStart);
        // Ranges include both ends, so seven days means the last is the first plus six: 14
        // December to 20 December.
        QCOMPARE(week.view.visibleDates().last, weekStart.addDays(6));
        Calendar timeline(CalendarViewKind::TimelineWeek, at(date, 9));
        QCOMPARE(timeline.view.visibleDates().first, weekStart);
    }

    void visibleRanges_data() {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QDate>("display");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::newRow("day") << CalendarViewKind::Day << today << today << today;
        // 1 December 2026 is a Tuesday, so the grid begins one day earlier. Six weeks are 42 days,
        // and 30 November plus 41 days is 10 January.
        QTest::newRow("month: six weeks from the Monday before the 1st")
            << CalendarViewKind::Month << today << QDate(2026, 11, 30) << QDate(2027, 1, 10);
        // 1 February 2027 is itself a Monday, so no leading week is added. February's 28 days fill
        // exactly four weeks, yet the grid keeps its six and runs on to 14 March.
        QTest::newRow("month starting on a Monday")
            << CalendarViewKind::Month << QDate(2027, 2, 14) << QDate(2027, 2, 1) << QDate(2027, 3, 14);
        // Unlike the month grid, the timeline is not padded to whole weeks: for the same display
        // date it stops at 28 February.
        QTest::newRow("timeline month: the month's days")
            << CalendarViewKind::TimelineMonth << QDate(2027, 2, 14) << QDate(2027, 2, 1)
            << QDate(2027, 2, 28);
        QTest::newRow("schedule: the month")
            << CalendarViewKind::Schedule << today << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    }
    void visibleRanges() {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QDate, display);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // The range function needs no widget, so the rows are checked without building a calendar.
        const CalendarDates::DateRange range = CalendarDates::visibleRange(kind, display, Qt::Monday);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }

    void navigation_data() {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QDate>("display");
        QTest::addColumn<QDate>("forward");
        QTest::addColumn<QDate>("backward");
        QTest::newRow("day") << CalendarViewKind::Day << today << today.addDays(1) << today.addDays(-1);
        QTest::newRow("week") << CalendarViewKind::Week << today << today.addDays(7) << today.addDays(-7);
        QTest::newRow("timeline week")
            << CalendarViewKind::TimelineWeek << today << today.addDays(7) << today.addDays(-7);
        QTest::newRow("month keeps the day where it can")
            << CalendarViewKind::Month << today << QDate(2027, 1, 15) << QDate(2026, 11, 15);
        // A month step clamps to the length of the target month: 31 January goes forward to 28
        // February, while December has a 31st and keeps the day.
        QTest::newRow("month from the 31st") << CalendarViewKind::TimelineMonth << QDate(2027, 1, 31)
                                             << QDate(2027, 2, 28) << QDate(2026, 12, 31);
        QTest::newRow("schedule") << CalendarViewKind::Schedule << today << QDate(2027, 1, 15)
                                  << QDate(2026, 11, 15);
    }
    // Steps both ways through the controller first, then repeats the steps through the keyboard
    // and the mouse. The time of day, 8:45, must survive a step.
    void navigation() {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QDate, display);
        QFETCH(QDate, forward);
        QFETCH(QDate, backward);
        Calendar calendar(kind, at(display, 8, 45));
        // Created after the constructor has already set the display date, so that first change is
        // not part of the count below.
        QSignalSpy changes(&calendar.controller, &CalendarController::displayDateChanged);
        calendar.controller.forward();
        QCOMPARE(calendar.controller.displayDate(), at(forward, 8, 45));
        // Going back must start from the original date. In the row for the 31st, it would
        // otherwise start from the clamped 28 February.
        calendar.controller.setDisplayDate(at(display, 8, 45));
        calendar.controller.backward();
        QCOMPARE(calendar.controller.displayDate(), at(backward, 8, 45));
        // One change for the step forward, one for the reset and one for the step back.
        QCOMPARE(changes.size(), 3);

        // The same through the keys and the header's arrows.
        calendar.controller.setDisplayDate(at(display, 8, 45));
        QTest::keyClick(&calendar.view, Qt::Key_PageDown);
        QCOMPARE(calendar.controller.displayDate().date(), forward);
        calendar.controller.setDisplayDate(at(display, 8, 45));
        QVERIFY(clickHeaderUntilTheDateMoves(calendar)); // the back arrow comes first
        QCOMPARE(calendar.controller.displayDate().date(), backward);

        // Home goes to the controller's "now", time included, and also selects it. That is why
        // both dates read 10:30 and not 8:45.
        QTest::keyClick(&calendar.view, Qt::Key_Home);
        QCOMPARE(calendar.controller.displayDate(), at(today, 10, 30));
        QCOMPARE(calendar.controller.selectedDate(), at(today, 10, 30));
    }

    void switchingViewsKeepsTheDates() {
        Calendar calendar(CalendarViewKind::Week);
        QSignalSpy views(&calendar.controller, &CalendarController::viewChanged);
        calendar.controller.setView(CalendarViewKind::Month);
        // Setting the kind that is already active must not emit viewChanged, so two calls give one
        // signal.
        calendar.controller.setView(CalendarViewKind::Month);
        QCOMPARE(views.size(), 1);
        QCOMPARE(calendar.view.visibleDates().first, QDate(2026, 11, 30));
        // The visible range now starts on 30 November instead of 14 December, but the display date
        // keeps its day and its time.
        QCOMPARE(calendar.controller.displayDate(), at(today, 8, 45));
    }

    void dayIndexFindsWhatTouchesARange_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QList<qint64>>("ids");
        // The order follows the starts 6:00, 8:00, 9:00, 9:00, 12:00 and 23:00. Entries 1 and 2
        // tie at 9:00, and 1 comes first because it lasts an hour against half an hour. Entry 7
        // ends before it starts and counts as a moment at 12:00. Entry 6 has no valid start and is
        // left out.
        QTest::newRow("one day: by start, the longer first; a reversed entry as a moment")
            << today << today << QList<qint64>{5, 4, 1, 2, 7, 3};
        // Entry 3 ends at 0:00 on this day, which does not count as touching it. Entry 4 runs
        // until 12:00 and does.
        QTest::newRow("an entry ending at midnight stays on its day")
            << today.addDays(1) << today.addDays(1) << QList<qint64>{5, 4};
        // Entry 5 lasts a year, so the lookup cannot rely on entries that start near the requested
        // day.
        QTest::newRow("a long span is found in its middle")
            << QDate(2027, 6, 1) << QDate(2027, 6, 1) << QList<qint64>{5};
        QTest::newRow("nothing before") << today.addDays(-3) << today.addDays(-1) << QList<qint64>{};
        QTest::newRow("a reversed range is empty") << today << today.addDays(-1) << QList<qint64>{};
    }
    void dayIndexFindsWhatTouchesARange() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QList<qint64>, ids);
        const CalendarDataSource data(
            {appointment(1, at(today, 9), at(today, 10)), appointment(2, at(today, 9), at(today, 9, 30)),
             appointment(3, at(today, 23), at(today.addDays(1), 0)),
             appointment(4, at(today, 8), at(today.addDays(1), 12)),
             appointment(5, at(today, 6), at(today.addYears(1), 6)),
             appointment(6, QDateTime(), at(today, 10)), appointment(7, at(today, 12), at(today, 11))},
            {});
        QList<qint64> found;
        // The index returns positions in the appointment list, not ids: position 0 is id 1. They
        // are translated here so that the rows can be written with ids, and the comparison covers
        // the order as well.
        for (int index : data.appointmentsBetween(first, last))
            found.append(data.appointments()[index].id);
        QCOMPARE(found, ids);
    }

    void timeSlotLabels_data() {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QStringList>("firstLabels");
        QTest::addColumn<int>("count");
        // The count is the 1440 minutes of a day divided by the interval: 24 labels for 60 minutes
        // and 48 for 30.
        QTest::newRow("week, hours") << CalendarViewKind::Week << 60
                                     << QStringList{u"0:00"_s, u"1:00"_s, u"2:00"_s} << 24;
        QTest::newRow("day, half hours")
            << CalendarViewKind::Day << 30 << QStringList{u"0:00"_s, u"0:30"_s, u"1:00"_s} << 48;
        QTest::newRow("timeline day")
            << CalendarViewKind::TimelineDay << 60 << QStringList{u"0:00"_s, u"1:00"_s, u"2:00"_s} << 24;
        // 1440 / 25 is 57.6, so the last slot would not end at midnight. Such an interval is
        // replaced by 60 minutes.
        QTest::newRow("an interval that does not tile the day falls back to hours")
            << CalendarViewKind::Week << 25 << QStringList{u"0:00"_s, u"1:00"_s, u"2:00"_s} << 24;
    }
    void timeSlotLabels() {
        QFETCH(CalendarViewKind, kind);
        QFETCH(int, interval);
        QFETCH(QStringList, firstLabels);
        QFETCH(int, count);
        Calendar calendar(kind);
        CalendarStyle style;
        style.timeIntervalMinutes = interval;
        // The style is applied to a view that is already shown, so the labels must follow the new
        // interval rather than the one used at construction.
        calendar.view.setCalendarStyle(style);
        const QStringList labels = calendar.view.timeSlotLabels();
        QCOMPARE(labels.size(), count);
        QCOMPARE(labels.mid(0, 3), firstLabels);
        // Afternoon labels count on past twelve; a twelve-hour clock would have no 13:00.
        QVERIFY(labels.contains(u"13:00"_s));
    }

    void overlappingAppointmentsSitSideBySide() {
        Calendar calendar(CalendarViewKind::Week);
        // 1 and 2 overlap, and so do 2 and 3, which ties the three into one group of two lanes. 4
        // overlaps nothing and gets the full width of the day.
        calendar.data.setAppointments({appointment(1, at(today, 9), at(today, 11)),
                                       appointment(2, at(today, 10), at(today, 12)),
                                       appointment(3, at(today, 11, 30), at(today, 12, 30)),
                                       appointment(4, at(today, 14), at(today, 15))});
        const QRect a = single(calendar.view, 1);
        const QRect b = single(calendar.view, 2);
        const QRect c = single(calendar.view, 3);
        const QRect d = single(calendar.view, 4);
        // QRect::right() is the last pixel inside the box, so this allows the two boxes to share
        // one pixel column.
        QVERIFY(b.left() >= a.right());
        QVERIFY(qAbs(a.width() - b.width()) <= 1);
        // Two lanes make up the full width. The tolerance is two pixels because doubling a width
        // also doubles its rounding error.
        QVERIFY(qAbs(a.width() * 2 - d.width()) <= 2);
        QCOMPARE(c.left(), a.left()); // the first lane is free again when 3 starts
        // Side by side, not on top of each other (a pixel of rounding aside).
        QVERIFY(a.intersected(b).width() <= 1 && b.intersected(c).width() <= 1);
        // Height follows the duration: two hours are twice one.
        QVERIFY(qAbs(a.height() - 2 * d.height()) <= 2);
        QVERIFY(a.top() < b.top());
    }

    void boxesWidenIntoLanesFreeAllTheirLength() {
        const QDate day = today.addDays(1);
        Calendar calendar(CalendarViewKind::Week);
        // At 9:00 three appointments run at once, so the day has three lanes. 4 starts at 10:30
        // and overlaps only 1.
        calendar.data.setAppointments(
            {appointment(1, at(day, 9), at(day, 12)), appointment(2, at(day, 9), at(day, 10)),
             appointment(3, at(day, 9), at(day, 10)), appointment(4, at(day, 10, 30), at(day, 11, 30))});
        const QRect first = single(calendar.view, 1);
        const QRect narrow = single(calendar.view, 2);
        const QRect wide = single(calendar.view, 4);
        // 1 stays one lane wide although its neighbours end at 10:00: a lane must be free for the
        // whole length of a box before the box may spread into it.
        QVERIFY(qAbs(first.width() - narrow.width()) <= 1);
        // 4 takes the second lane and the third, free again after 10:00.
        QVERIFY(qAbs(wide.width() - 2 * narrow.width()) <= 2);
        QVERIFY(qAbs(wide.left() - narrow.left()) <= 1);
        QVERIFY(wide.intersected(first).width() <= 1);
    }

    void multiDayAppointments_data() {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<int>("pieces");
        QTest::newRow("week: a piece in each day") << CalendarViewKind::Week << 2;
        QTest::newRow("month: a chip in each day") << CalendarViewKind::Month << 2;
        QTest::newRow("day: the piece of the shown day") << CalendarViewKind::Day << 1;
        QTest::newRow("timeline week: one bar across midnight") << CalendarViewKind::TimelineWeek << 1;
        QTest::newRow("schedule: listed under both days") << CalendarViewKind::Schedule << 2;
    }
    void multiDayAppointments() {
        QFETCH(CalendarViewKind, kind);
        QFETCH(int, pieces);
        Calendar calendar(kind, at(today, 20));
        // appointmentRects reports only what is in sight, so the piece starting at 22:00 needs a
        // window tall enough to show it.
        calendar.view.resize(1600, 1600); // the whole day in sight
        calendar.data.setAppointments({appointment(1, at(today, 22), at(today.addDays(1), 2))});
        const QList<QRect> rects = calendar.view.appointmentRects(1);
        QCOMPARE(rects.size(), pieces);
        if (kind == CalendarViewKind::Week) {
            // The pieces come in day order, today's first.
            QVERIFY(rects[1].left() > rects[0].right());
            QVERIFY(rects[1].top() < rects[0].top()); // the next morning's piece starts at the top
            calendar.view.resize(1600, 900);
            // The display time of 20:00 asks for a scroll far down the day. Going back to the top
            // leaves the piece from 0:00 to 2:00 as the visible one.
            calendar.view.setScrollOffset({0, 0});
            QCOMPARE(calendar.view.appointmentRects(1).size(), 1); // 22:00 is scrolled away
        }
    }

    void monthShowsWhatFitsAndCountsTheRest_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("more");
        QTest::newRow("one") << 1 << QSize(1600, 900) << false;
        QTest::newRow("a few") << 3 << QSize(1600, 900) << false;
        QTest::newRow("many") << 12 << QSize(1600, 900) << true;
        QTest::newRow("a few in a small window") << 3 << QSize(700, 420) << true;
        QTest::newRow("no room for any line") << 4 << QSize(500, 260) << true;
    }
    // Fills one day with appointments and checks that the shown chips and the number on the mark
    // add up to the total. With 12 appointments, for instance, 4 chips would need a mark that
    // counts 8.
    void monthShowsWhatFitsAndCountsTheRest() {
        QFETCH(int, count);
        QFETCH(QSize, size);
        QFETCH(bool, more);
        Calendar calendar(CalendarViewKind::Month);
        calendar.view.resize(size);
        QList<CalendarAppointment> appointments;
        for (int i = 0; i < count; ++i)
            appointments.append(appointment(i + 1, at(today, 8 + i % 10), at(today, 9 + i % 10)));
        // Id 100 lies outside the range 1 to count, so the chips collected for today cannot
        // include it.
        appointments.append(appointment(100, at(today.addDays(1), 9), at(today.addDays(1), 10)));
        calendar.data.setAppointments(appointments);
        QList<QRect> chips;
        for (int i = 0; i < count; ++i)
            chips += calendar.view.appointmentRects(i + 1);
        QList<CalendarMoreMark> marks;
        int hiddenTomorrow = 0;
        // Marks are split by day, because in a small window tomorrow may get one too and it must
        // not be added to today's total.
        for (const CalendarMoreMark &mark : calendar.view.moreMarks()) {
            if (mark.day == today)
                marks.append(mark);
            else
                hiddenTomorrow += mark.hiddenCount;
        }
        // The next day's one appointment is shown or counted, whatever happens to today.
        QCOMPARE(calendar.view.appointmentRects(100).size() + hiddenTomorrow, 1);
        // When everything fits there is no mark, so the checks on its position and the tap on it
        // do not apply.
        if (!more) {
            QCOMPARE(chips.size(), count);
            QVERIFY(marks.isEmpty());
            return;
        }
        QCOMPARE(marks.size(), 1);
        QCOMPARE(chips.size() + marks[0].hiddenCount, count);
        QVERIFY(marks[0].hiddenCount >= 2); // a mark never stands in for a single line
        for (const QRect &chip : chips) {
            QVERIFY(!chip.intersects(marks[0].rect));
            // The mark is below the last visible chip. In the row where no line fits, the chip
            // list may be empty and this loop then checks nothing.
            QVERIFY(chip.bottom() < marks[0].rect.top());
        }

        // A tap on the mark reports the day and its appointments.
        const CalendarTapDetails tap = calendar.click(marks[0].rect.center());
        QCOMPARE(tap.element, CalendarElement::MoreAppointmentRegion);
        QCOMPARE(tap.date, today.startOfDay());
        // The tap lists the whole day, the appointments already visible as chips included, and not
        // just the hidden ones.
        QCOMPARE(tap.appointments.size(), count);
    }

    void tapsReportWhatWasHit() {
        Calendar calendar(CalendarViewKind::Week);
        calendar.data.setAppointments({appointment(7, at(today, 9), at(today, 10, 30))});
        const QRect box = single(calendar.view, 7);

        const CalendarTapDetails onAppointment = calendar.click(box.center());
        QCOMPARE(onAppointment.element, CalendarElement::Appointment);
        QCOMPARE(onAppointment.appointments.size(), 1);
        QCOMPARE(onAppointment.appointments[0].id, 7);
        // Tapping an appointment reports it but leaves the selected date unset; a tap on an empty
        // cell is what selects.
        QVERIFY(!calendar.controller.selectedDate().isValid());

        // An empty slot: its start, and it becomes the selected date.
        const QPoint emptySlot(box.center().x(), box.bottom() + 80);
        const CalendarTapDetails onCell = calendar.click(emptySlot);
        QCOMPARE(onCell.element, CalendarElement::CalendarCell);
        QCOMPARE(onCell.date.date(), today);
        // The report gives the start of the slot and not the exact time under the pointer, so with
        // hourly slots the minute is 0.
        QCOMPARE(onCell.date.time().minute(), 0);
        // The box ends at 10:30, and 80 pixels further down must already be past 11:00.
        QVERIFY(onCell.date.time().hour() >= 11);
        QCOMPARE(calendar.controller.selectedDate(), onCell.date);

        QCOMPARE(calendar.click({400, 20}).element, CalendarElement::Header);
        // The horizontal position is taken from the box, so the click lands on the heading of
        // today's column.
        const CalendarTapDetails heading = calendar.click({box.center().x(), 56 + 20});
        QCOMPARE(heading.element, CalendarElement::ViewHeader);
        QCOMPARE(heading.date, today.startOfDay());
        // The time ruler means nothing.
        QCOMPARE(calendar.click({20, 400}).element, CalendarElement::None);

        // A drag is no tap.
        QSignalSpy taps(&calendar.view, &CalendarView::tapped);
        // Press and release are 40 pixels apart. Although the gesture begins on an appointment, it
        // must not be reported.
        QTest::mousePress(&calendar.view, Qt::LeftButton, {}, box.center());
        QTest::mouseRelease(&calendar.view, Qt::LeftButton, {}, box.center() + QPoint(0, 40));
        QCOMPARE(taps.size(), 0);
    }

    void dayViewScrollsToTheDisplayTime() {
        Calendar calendar(CalendarViewKind::Day, at(today, 8, 45));
        // 8:45 is 8.75 hours, and the default style has one slot per hour, so the offset is 8.75
        // slot heights cut down to whole pixels.
        QCOMPARE(calendar.view.scrollOffset().y(), int(8.75 * CalendarStyle().timeSlotHeight));
        calendar.controller.setDisplayDate(at(today, 23, 0));
        // At 23:00 only one hour of content is left below, less than the window shows, so the
        // offset stops at the end of the day.
        QVERIFY(calendar.view.scrollOffset().y() < int(23 * CalendarStyle().timeSlotHeight)); // clamped
        QVERIFY(calendar.view.scrollOffset().y() > 0);
        // The pixel delta is empty, so the view has to work from the angle delta. A positive
        // vertical angle scrolls up and makes the offset smaller.
        QWheelEvent wheel(QPointF(800, 500), calendar.view.mapToGlobal(QPointF(800, 500)), {}, QPoint(0, 120),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        const int before = calendar.view.scrollOffset().y();
        // sendEvent delivers at once, so the event can live on the stack and the new offset can be
        // read on the next line.
        QApplication::sendEvent(&calendar.view, &wheel);
        QVERIFY(calendar.view.scrollOffset().y() < before);
    }

    void timelineRowsAreResources_data() {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::newRow("day") << CalendarViewKind::TimelineDay;
        QTest::newRow("week") << CalendarViewKind::TimelineWeek;
        QTest::newRow("month") << CalendarViewKind::TimelineMonth;
    }
    void timelineRowsAreResources() {
        QFETCH(CalendarViewKind, kind);
        Calendar calendar(kind, at(today, 8, 45));
        // 1 belongs to the second resource, 2 to the first and the third, and 3 to an id that is
        // not in the resource list.
        calendar.data.setData({appointment(1, at(today, 9), at(today, 11), {20}),
                               appointment(2, at(today, 9), at(today, 10), {10, 30}),
                               appointment(3, at(today, 12), at(today, 13), {99})},
                              {resource(10, u"王小明"_s), resource(20, u"李四"_s), resource(30, u"Zoe"_s)});
        const QRect first = calendar.view.resourceHeaderRect(10);
        const QRect second = calendar.view.resourceHeaderRect(20);
        const QRect third = calendar.view.resourceHeaderRect(30);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && !third.isEmpty());
        // Rows follow the order of the resource list, from top to bottom.
        QVERIFY(first.bottom() <= second.top() && second.bottom() <= third.top());

        const QRect one = single(calendar.view, 1);
        QVERIFY(one.top() >= second.top() && one.bottom() <= second.bottom());
        const QList<QRect> two = calendar.view.appointmentRects(2);
        QCOMPARE(two.size(), 2); // in the rows of both its resources
        QVERIFY(two[0].top() >= first.top() && two[0].bottom() <= first.bottom());
        QVERIFY(two[1].top() >= third.top() && two[1].bottom() <= third.bottom());
        QVERIFY(calendar.view.appointmentRects(3).isEmpty()); // nobody's row

        const CalendarTapDetails onBox = calendar.click(one.center());
        QCOMPARE(onBox.element, CalendarElement::Appointment);
        // The resource is optional in the tap details, so its presence is checked before it is
        // read.
        QVERIFY(onBox.resource.has_value());
        QCOMPARE(onBox.resource->id, 20);
        const CalendarTapDetails onHeader = calendar.click(third.center());
        QCOMPARE(onHeader.element, CalendarElement::ResourceHeader);
        QCOMPARE(onHeader.resource->displayName, u"Zoe"_s);
        // This point is in the third row, level with the middle of 1's box. It hits the cell and
        // not 2's box, yet the cell still lists 2. Appointments 1 and 3 are on the same day but
        // are left out, because they do not belong to this row.
        const CalendarTapDetails onCell = calendar.click({one.center().x(), third.center().y()});
        QCOMPARE(onCell.element, CalendarElement::CalendarCell);
        QCOMPARE(onCell.resource->id, 30);
        QCOMPARE(onCell.appointments.size(), 1);
        QCOMPARE(onCell.appointments[0].id, 2);
    }

    void timelineCountsWhatDoesNotFitInARow() {
        Calendar calendar(CalendarViewKind::TimelineDay, at(today, 8, 45));
        QList<CalendarAppointment> appointments;
        // Nine appointments with the same hour and the same resource cannot share a place, so they
        // compete for the height of one row.
        for (int i = 0; i < 9; ++i)
            appointments.append(appointment(i + 1, at(today, 9), at(today, 10), {10}));
        QList<CalendarResource> resources{resource(10, u"王小明"_s)};
        for (int id = 11; id < 20; ++id) // enough rows that each one is short
            resources.append(resource(id, u"员工 %1"_s.arg(id)));
        calendar.data.setData(appointments, resources);
        int shown = 0;
        for (int i = 0; i < 9; ++i)
            shown += int(calendar.view.appointmentRects(i + 1).size());
        const QList<CalendarMoreMark> marks = calendar.view.moreMarks();
        QCOMPARE(marks.size(), 1);
        QVERIFY(shown >= 1);
        // If 3 boxes were drawn, the mark would have to say 6. The exact split depends on the row
        // height and is left open, as long as at least one box is shown.
        QCOMPARE(shown + marks[0].hiddenCount, 9);
        const CalendarTapDetails more = calendar.click(marks[0].rect.center());
        QCOMPARE(more.element, CalendarElement::MoreAppointmentRegion);
        QCOMPARE(more.resource->id, 10);
        // As in the month view, a tap on the mark lists the visible appointments too, here for one
        // resource.
        QCOMPARE(more.appointments.size(), 9);
    }

    void timelineWithoutResourcesShowsEveryAppointment() {
        Calendar calendar(CalendarViewKind::TimelineDay, at(today, 8, 45));
        // The appointment names resource 5, but no resources are loaded. Without any rows to
        // match, the id must not hide it, unlike an unknown id when resources do exist.
        calendar.data.setAppointments({appointment(1, at(today, 9), at(today, 10), {5})});
        QCOMPARE(calendar.view.appointmentRects(1).size(), 1);
        QVERIFY(calendar.view.resourceHeaderRect(5).isEmpty());
    }

    void avatarsShowAPlaceholderUntilThePictureArrives() {
        Calendar calendar(CalendarViewKind::TimelineWeek);
        ManualImageSource images;
        // Attached before the resources arrive, so the first painting of the row already asks this
        // source.
        calendar.view.setImageSource(&images);
        const QColor placeholder(0xFF, 0x33, 0x33);
        calendar.data.setResources({resource(10, u"王小明"_s, placeholder)});
        const QRect cell = calendar.view.resourceHeaderRect(10);
        // Just under the avatar's centre: inside the circle, below the initial.
        const CalendarStyle style;
        // Grabs the view afresh and reads one pixel of the avatar. The position repeats the cell's
        // layout: avatar, a gap of 4 and one line of text, centred vertically but at least 4 from
        // the top. A change to that layout has to be made here as well.
        const auto avatarPixel = [&] {
            const QImage shot = calendar.view.grab().toImage();
            const qreal block = style.avatarSize + 4 + QFontMetricsF(calendar.view.font()).height();
            const qreal top = cell.top() + std::max(4.0, (cell.height() - block) / 2);
            // At 85% of the height the point is 0.35 of the diameter below the centre, still
            // within the radius of 0.5. An avatar of 40 pixels would be sampled 34 pixels down.
            return shot.pixelColor(cell.center().x(), int(top + style.avatarSize * 0.85));
        };
        // Grabbing paints the view, so this step both shows the placeholder colour and triggers
        // the request checked next.
        QCOMPARE(avatarPixel(), placeholder);
        // Only the presence of the address is checked, as repainting may ask for the same picture
        // more than once.
        QVERIFY(images.requested.contains(QUrl(u"https://pictures.test/10.png"_s)));
        images.deliver(QUrl(u"https://pictures.test/10.png"_s), Qt::green);
        QCOMPARE(avatarPixel(), QColor(Qt::green));
    }

    void scheduleListsTheMonthByDay() {
        Calendar calendar(CalendarViewKind::Schedule, at(today, 8, 45));
        calendar.data.setAppointments(
            {appointment(1, at(today, 9), at(today, 10)),
             appointment(2, at(today.addDays(2), 9), at(today.addDays(2), 10)),
             appointment(3, at(today.addMonths(1), 9), at(today.addMonths(1), 10))});
        const QRect first = single(calendar.view, 1);
        const QRect second = single(calendar.view, 2);
        QVERIFY(second.top() > first.bottom());
        QVERIFY(calendar.view.appointmentRects(3).isEmpty());
        // value(0) gives a default appointment when the list is empty, so a missed tap fails the
        // comparison instead of reading out of bounds.
        QCOMPARE(calendar.click(first.center()).appointments.value(0).id, 1);
        calendar.controller.forward();
        // Appointment 3 is on 15 January, outside the December range. One step forward moves the
        // list to January, where it appears.
        QCOMPARE(calendar.view.appointmentRects(3).size(), 1);
    }

    void dataChangesRelayout() {
        Calendar calendar(CalendarViewKind::Week);
        calendar.data.setAppointments({appointment(1, at(today, 9), at(today, 10))});
        const int fullWidth = single(calendar.view, 1).width();
        // The new list replaces the old one. 1 is unchanged, but it now shares its hour with 2 and
        // has to give up part of its width.
        calendar.data.setAppointments(
            {appointment(1, at(today, 9), at(today, 10)), appointment(2, at(today, 9), at(today, 10))});
        QVERIFY(single(calendar.view, 1).width() < fullWidth);
        // A data source deleted under the view leaves it empty, not dangling.
        auto *shortLived = new CalendarDataSource({appointment(5, at(today, 9), at(today, 10))}, {});
        calendar.view.setDataSource(shortLived);
        // Shows that the view really used this source, otherwise the empty result after the
        // deletion would prove nothing.
        QCOMPARE(calendar.view.appointmentRects(5).size(), 1);
        delete shortLived;
        QVERIFY(calendar.view.appointmentRects(5).isEmpty());
    }

private:
    // Returns the box of an appointment that should have exactly one. QCOMPARE cannot be used
    // here, since it returns without a value on failure. A wrong count is logged instead, and with
    // no box the null rectangle makes the caller's checks fail.
    static QRect single(const CalendarView &view, qint64 id) {
        const QList<QRect> rects = view.appointmentRects(id);
        if (rects.size() != 1)
            qWarning() << "appointment" << id << "has" << rects.size() << "boxes";
        return rects.value(0);
    }

    // The arrows follow the date text, so they are found by tapping along the title bar.
    static bool clickHeaderUntilTheDateMoves(Calendar &calendar) {
        // Clicks along the title bar in steps of 4 pixels and compares the display date after
        // every click. The scan runs from left to right and stops at the first change, so it uses
        // the leftmost arrow and never reaches the second one. False means that no click moved the
        // date.
        const QDateTime before = calendar.controller.displayDate();
        for (int x = 40; x < 400; x += 4) {
            QTest::mouseClick(&calendar.view, Qt::LeftButton, {}, {x, 28});
            if (calendar.controller.displayDate() != before)
                return true;
        }
        return false;
    }
};

TW_TEST_WIDGETS_MAIN(CalendarViewTest)
#include "tst_calendarview.moc"
