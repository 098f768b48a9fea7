// The calendar page and the schedule editor offscreen, over an in-process backend: what the page
// shows and does (readable resource names, the views, "刷新", taps, the details' actions) and the
// editor's rules as the user meets them through its rows and pickers.
#include "calendarview/calendarController.h"
#include "calendarview/calendarDataSource.h"
#include "calendarview/calendarView.h"
#include "composition/appComposition.h"
#include "controls/autoUnfocusTextField.h"
#include "pages/calendar/addScheduleDialog.h"
#include "pages/calendar/calendarDetailsDialog.h"
#include "pages/calendar/calendarPage.h"
#include "pages/calendar/schedulePickers.h"
#include "provider/calendar/addScheduleState.h"
#include "provider/calendar/calendarBackend.h"
#include "provider/calendar/calendarPageState.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/calendar/calendarServe.h"
#include "services/constantData/tokenService.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "imagecache/networkImageCache.h"

#include "fakeBackendTransport.h"
#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <QCoro/QCoroTask>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Serves as the signed-in user, and also as the opposite party in the entries of the details
// tests.
constexpr qint64 seller = 10001;

// One appointment as the backend would list it, lasting 5400 seconds, which is 90 minutes. The id
// is repeated in the subject, so a test can recognise the entry by its title: 9001 becomes "日程
// 9001".
QJsonObject entry(qint64 targetId, qint64 oppositeUid, const QString &type, const QDateTime &begin) {
    return {{u"begin_time"_s, begin.toSecsSinceEpoch()},
            {u"end_time"_s, begin.addSecs(5400).toSecsSinceEpoch()},
            {u"subject"_s, u"日程 %1"_s.arg(targetId)},
            {u"opposite_uid"_s, oppositeUid},
            {u"opposite_name"_s, u"用户 %1"_s.arg(oppositeUid)},
            {u"opposite_avatar_url"_s, QString()},
            {u"goods_type_pid"_s, 0},
            {u"goods_type_name"_s, type},
            {u"location"_s, u"西湖断桥"_s},
            {u"target_id"_s, targetId},
            {u"chat_id"_s, QString()}};
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        // Turns a stored sRGB channel into linear light, since the weights below apply to linear
        // values only.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // Dividing the larger by the smaller makes the order of the arguments irrelevant. The result
    // runs from 1 for equal colours to 21 for black on white (1.05 / 0.05).
    return std::max(la, lb) / std::min(la, lb);
}

// Gives the dialog back once it is visible, or null when the wait times out, so callers check the
// result with QVERIFY before using it.
template <typename Dialog> Dialog *shown(Dialog *dialog) {
    return QTest::qWaitFor([dialog] { return dialog->isVisible(); }) ? dialog : nullptr;
}

// Confirms the picker and waits until it has been deleted, not merely hidden: the QPointer turns
// null at that moment. The picker must not be touched after this call.
void closePicker(SchedulePickerDialog *picker) {
    QPointer<SchedulePickerDialog> guard(picker);
    QTest::mouseClick(picker->findChild<QPushButton *>(u"pickerConfirm"_s), Qt::LeftButton);
    QTRY_VERIFY(!guard);
}

} // namespace

class CalendarPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<FakeBackend> m_backend;
    // Borrowed from m_backend, so it can be used only between init() and cleanup().
    FakeBackendTransport *m_fake = nullptr;
    AppEvents m_events;
    QStringList m_errors;
    QStringList m_successes;
    ManualClock m_clock;
    // Parent of the pages and dialogs, so resetting it in cleanup() also deletes those a test left
    // open.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<NetworkImageCache> m_images;

    const QString listPath = CalendarServe::getUserCalendarPath;
    const QString savePath = CalendarServe::saveCustomCalendarPath;
    const QString hoursPath = CalendarServe::saveCustomRecurrencePath;

    QDateTime now() const { return m_clock.now(); }

    // Searches from the newest request backwards, so the latest body sent to `path` wins and calls
    // to other paths are passed over. Without a match the object is empty, and a comparison with
    // an expected value then fails.
    QJsonObject lastBody(const QString &path) const {
        for (qsizetype i = m_fake->requests().size() - 1; i >= 0; --i) {
            if (m_fake->requests().at(i).url.path() == path)
                return QJsonDocument::fromJson(m_fake->requests().at(i).body).object();
        }
        return {};
    }

    // An editor on the window with the business hours answered (every day 09:00–17:00 stays).
    AddScheduleDialog *openEditor(qint64 calendarId = 0) {
        // Queued before the editor is created, so the answer is there whenever the editor asks for
        // the hours.
        m_fake->replyEnvelope(CalendarServe::getEditRecurrencePath, 0, QJsonArray{}, {}, u"t"_s);
        auto *dialog = new AddScheduleDialog(
            m_window.get(), new AddScheduleState(std::make_shared<AppCalendarBackend>(m_events), m_events,
                                                 calendarId, seller));
        OverlayDialog::run(dialog);
        return shown(dialog);
    }

    // Queues the list reply, shows the page and waits until its state has loaded, so that a test
    // finds the appointments in place. Returns null on a timeout. No layout manages the page, so
    // it is sized to the window by hand.
    CalendarPage *openPage(const QJsonArray &entries) {
        m_fake->replyEnvelope(
            listPath, 0, QJsonObject{{u"calendar_info"_s, entries}, {u"recurrence_info"_s, QJsonArray{}}}, {},
            u"t"_s);
        auto *page = createCalendarPage(seller, m_events, *m_images);
        page->setParent(m_window.get());
        page->resize(m_window->size());
        // Needed even though the window is visible, because setParent() hides a widget.
        page->show();
        if (!QTest::qWaitFor([page] { return page->state().loaded(); }))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase() {
        m_database = m_dir.filePath(u"prefs.sqlite"_s);
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_database)));
        // Connected once for the whole class, because m_events outlives the single tests.
        // Connecting in init() would add another receiver per test and record each toast several
        // times.
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
        connect(&m_events, &AppEvents::successToastRequested, this,
                [this](const QString &t, int) { m_successes << t; });
        m_images = std::make_unique<NetworkImageCache>(nullptr, m_dir.filePath(u"images"_s));
    }
    // Each test starts with a new backend, so its request counts begin at zero, and with empty
    // toast lists. The clock is installed before a page or editor exists, because their opening
    // dates and times are compared with it.
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
        QCoro::waitFor(TokenService::setData(u"session"_s));
        m_errors.clear();
        m_successes.clear();
        // A Wednesday. Its week runs from Monday the 14th, where the entries of
        // pageShowsTheCalendar() begin.
        m_clock.setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
        Clock::install(&m_clock);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The window goes first, so that pages and dialogs are destroyed while the clock and the
    // backend they were opened with still exist.
    void cleanup() {
        m_window.reset();
        Clock::install(nullptr);
        m_backend.reset();
    }
    void cleanupTestCase() {
        m_images.reset();
        Storage::instance().close();
        // The database file goes with the temporary directory, but a keyring entry lives outside
        // it and has to be removed separately.
        StorageTestSupport::forgetKeyringEntry(m_database);
    }

    // The settings the page fixes, and resource names that stay readable on the dark page.
    void pageShowsTheCalendar() {
        // Three appointments with two different opposite_uid values, hence three appointments but
        // two resources below.
        const QDateTime monday(QDate(2026, 12, 14), QTime(9, 0));
        CalendarPage *page = openPage({entry(1, 20001, u"写真拍摄"_s, monday),
                                       entry(2, 20001, u"写真拍摄"_s, monday.addDays(1)),
                                       entry(3, 20002, u"视频跟拍"_s, monday.addDays(2))});
        QVERIFY(page);
        QCOMPARE(page->calendar()->dataSource()->appointments().size(), 3);
        QCOMPARE(page->calendar()->dataSource()->resources().size(), 2);
        QCOMPARE(page->controller()->view(), CalendarViewKind::Week);
        // The page opens on today at 08:45, not at the current 10:30. Only "刷新" goes to the exact
        // present.
        QCOMPARE(page->controller()->displayDate(), QDateTime(now().date(), QTime(8, 45)));
        const CalendarStyle &style = page->calendar()->calendarStyle();
        QCOMPARE(style.firstDayOfWeek, Qt::Monday);
        QCOMPARE(style.headerDateFormat, u"yyyy-MM-dd"_s);
        QCOMPARE(style.timeSlotFormat, u"H:mm"_s);
        QCOMPARE(style.headerTextColor, QColor(0xF7, 0xF7, 0xF7));
        // 7:1 is the WCAG AAA level for normal text.
        QVERIFY2(contrast(style.resourceNameColor, style.background) >= 7.0,
                 qPrintable(style.resourceNameColor.name()));
        // Monday lies before the display date, so a box for it shows that the whole week is laid
        // out, not just the days from today.
        QVERIFY(!page->calendar()->appointmentRects(1).isEmpty());
        QStringList labels;
        for (int i = 0; i < page->viewChooser()->count(); ++i)
            labels << page->viewChooser()->itemText(i);
        QCOMPARE(labels, (QStringList{u"日程表"_s, u"日视图"_s, u"周视图"_s, u"月视图"_s, u"日时间线"_s,
                                      u"周时间线"_s, u"月时间线"_s}));
        QCOMPARE(page->viewChooser()->currentText(), u"周视图"_s);
        page->viewChooser()->setCurrentIndex(6);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the test sends it itself. Index 6 is the last label, "月时间线".
        emit page->viewChooser()->activated(6);
        QCOMPARE(page->controller()->view(), CalendarViewKind::TimelineMonth);
        QCOMPARE(page->state().view(), CalendarViewKind::TimelineMonth);
    }

    // "刷新" on another week comes back to today, selects now and reloads.
    void refreshGoesBackToToday() {
        CalendarPage *page = openPage({});
        QVERIFY(page);
        // Two weeks on from the 16th passes the 23rd, the limit checked below. A single step would
        // not.
        page->controller()->forward();
        page->controller()->forward();
        QVERIFY(page->controller()->displayDate().date() > now().date().addDays(7));
        QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
        // The manual clock stands still, so an exact comparison with now() holds.
        QCOMPARE(page->controller()->displayDate(), now());
        QCOMPARE(page->controller()->selectedDate(), now());
        // The first request came from opening the page, the second from the reload.
        QTRY_COMPARE(m_fake->requestCount(listPath), 2);
    }

    // A tap on an appointment opens its details; only custom schedules offer changing and deleting.
    void detailsActions_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("actions");
        // The rows differ only in the type name. Id, time and opposite party are the same, so the
        // type alone has to decide which actions appear.
        QTest::newRow("custom schedule") << u"自定义日程"_s << QStringList{u"关闭"_s, u"修改"_s, u"删除"_s};
        QTest::newRow("order") << u"写真拍摄"_s << QStringList{u"关闭"_s};
    }
    void detailsActions() {
        QFETCH(QString, type);
        QFETCH(QStringList, actions);
        CalendarPage *page = openPage({entry(9001, seller, type, QDateTime(now().date(), QTime(10, 0)))});
        QVERIFY(page);
        const QList<QRect> boxes = page->calendar()->appointmentRects(9001);
        QVERIFY(!boxes.isEmpty());
        // The boxes are in the calendar's own coordinates, so the click is sent to the calendar
        // and not to the page.
        QTest::mouseClick(page->calendar(), Qt::LeftButton, {}, boxes.first().center());
        CalendarDetailsDialog *details = nullptr;
        // The search is repeated on each try, because the dialog may be created only after the
        // click has been handled. The assignment keeps the one that was found.
        QTRY_VERIFY((details = m_window->findChild<CalendarDetailsDialog *>()) && details->isVisible());
        QCOMPARE(details->actionTexts(), actions);
        QCOMPARE(details->details().title, u"日程 9001"_s);
        QCOMPARE(details->details().titleColor, QColor(0xA9, 0xD1, 0xBD));
    }

    void editingFromTheDetailsOpensTheEditor() {
        CalendarPage *page =
            openPage({entry(9001, seller, u"自定义日程"_s, QDateTime(now().date(), QTime(10, 0)))});
        QVERIFY(page);
        // The editor opened from the details also asks for the business hours, so this reply is
        // queued here as openEditor() does it.
        m_fake->replyEnvelope(CalendarServe::getEditRecurrencePath, 0, QJsonArray{}, {}, u"t"_s);
        CalendarDetailsDialog *details = shown(page->openDetails(page->state().appointments().first()));
        QVERIFY(details);
        QSignalSpy edit(details, &CalendarDetailsDialog::editRequested);
        // The button is found by its text, and the signal count below makes sure that exactly one
        // request to edit came out of it.
        for (QPushButton *button : details->findChildren<QPushButton *>())
            if (button->text() == u"修改"_s)
                QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(edit.size(), 1);
        AddScheduleDialog *editor = nullptr;
        QTRY_VERIFY((editor = m_window->findChild<AddScheduleDialog *>()) != nullptr);
        QCOMPARE(editor->state().calendarId(), 9001);
        QVERIFY(details->isVisible()); // stays underneath
        // A non-zero id makes the editor fetch the stored schedule. Only the request is checked
        // here; savingASchedule() checks what is done with the answer.
        QTRY_COMPARE(m_fake->requestCount(CalendarServe::getCustomCalendarPath), 1);
    }

    // A new start day moves the end to that day; a new end day leaves the start alone; times keep
    // the day.
    void startDateMovesTheEnd() {
        AddScheduleDialog *dialog = openEditor();
        QVERIFY(dialog);
        const QString today = now().toString(u"yyyy-MM-dd"_s);
        QCOMPARE(dialog->scheduleTexts(), (QStringList{today, u"10:30"_s, today, u"10:30"_s}));

        // The end time is changed first so that it differs from the start's 10:30. Otherwise
        // moving the day could not show that the end keeps its own time. Each later step builds on
        // the values left by the one before.
        TimePickerDialog *endTime = shown(dialog->openEndTimePicker());
        QVERIFY(endTime);
        endTime->timeEdit()->setTime(QTime(18, 15));
        closePicker(endTime);

        DatePickerDialog *startDate = shown(dialog->openStartDatePicker());
        QVERIFY(startDate);
        QCOMPARE(startDate->calendar()->firstDayOfWeek(), Qt::Monday);
        // A date in the next year, so that day, month and year all have to be carried over to the
        // end.
        startDate->calendar()->setSelectedDate(QDate(2027, 1, 5));
        closePicker(startDate);
        QCOMPARE(dialog->scheduleTexts(),
                 (QStringList{u"2027-01-05"_s, u"10:30"_s, u"2027-01-05"_s, u"18:15"_s}));

        DatePickerDialog *endDate = shown(dialog->openEndDatePicker());
        QVERIFY(endDate);
        endDate->calendar()->setSelectedDate(QDate(2027, 1, 7));
        closePicker(endDate);
        QCOMPARE(dialog->scheduleTexts(),
                 (QStringList{u"2027-01-05"_s, u"10:30"_s, u"2027-01-07"_s, u"18:15"_s}));

        TimePickerDialog *startTime = shown(dialog->openStartTimePicker());
        QVERIFY(startTime);
        startTime->timeEdit()->setTime(QTime(7, 5));
        closePicker(startTime);
        QCOMPARE(dialog->scheduleTexts(),
                 (QStringList{u"2027-01-05"_s, u"07:05"_s, u"2027-01-07"_s, u"18:15"_s}));
    }

    // A new schedule saved with the times untouched sends equal instants and no id; an existing
    // one sends its id.
    void savingASchedule_data() {
        QTest::addColumn<qint64>("calendarId");
        QTest::newRow("new") << qint64(0);
        QTest::newRow("existing") << qint64(77);
    }
    void savingASchedule() {
        QFETCH(qint64, calendarId);
        // The stored schedule as the backend returns it. Location 3 is never touched in the
        // editor, which makes it the sign that unedited fields survive a save.
        m_fake->replyEnvelope(CalendarServe::getCustomCalendarPath, 0,
                              QJsonObject{{u"id"_s, calendarId},
                                          {u"begin_time"_s, now().toSecsSinceEpoch()},
                                          {u"end_time"_s, now().toSecsSinceEpoch()},
                                          {u"location_id"_s, 3},
                                          {u"location"_s, u"棚"_s},
                                          {u"other_user_id"_s, seller},
                                          {u"title"_s, u"原来的"_s}},
                              {}, u"t"_s);
        m_fake->replyEnvelope(savePath, 0, QJsonValue::Null, u"成功"_s, u"t"_s);
        AddScheduleDialog *dialog = openEditor(calendarId);
        QVERIFY(dialog);
        // Without this wait the stored title could arrive late and replace the text typed below.
        if (calendarId != 0)
            QTRY_COMPARE(dialog->titleField()->text(), u"原来的"_s);
        QSignalSpy saved(dialog, &AddScheduleDialog::saved);
        // Watches for the deletion of the dialog, which is expected to close itself after a
        // successful save.
        QPointer<AddScheduleDialog> guard(dialog);
        // insert() adds at the cursor and keeps the rest, so the stored title has to be cleared
        // first.
        dialog->titleField()->lineEdit()->clear();
        dialog->titleField()->lineEdit()->insert(u"器材保养"_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(saved.size(), 1);
        QTRY_VERIFY(!guard);
        const QJsonObject body = lastBody(savePath);
        // A schedule whose start equals its end is accepted. Only a start later than the end is
        // refused, as scheduleValidation() shows.
        QCOMPARE(body.value(u"begin_time"_s), body.value(u"end_time"_s));
        QCOMPARE(body.value(u"begin_time"_s).toInteger(), now().toSecsSinceEpoch());
        QCOMPARE(body.value(u"title"_s).toString(), u"器材保养"_s);
        QCOMPARE(body.value(u"user_id"_s).toInteger(), seller);
        QCOMPARE(body.value(u"other_user_id"_s).toInteger(), seller);
        // The stored location goes back unchanged with an existing schedule; a new one sends 0.
        QCOMPARE(body.value(u"location_id"_s).toInteger(), calendarId != 0 ? 3 : 0);
        QCOMPARE(body.contains(u"id"_s), calendarId != 0);
        if (calendarId != 0)
            QCOMPARE(body.value(u"id"_s).toInteger(), calendarId);
        QCOMPARE(m_successes, QStringList{u"保存成功"_s});
    }

    void scheduleValidation_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("endHour");
        QTest::addColumn<QString>("message");
        // Each row breaks one rule only. The start stays at 10:30, so an end at 12:00 is valid and
        // leaves the missing title, while 09:00 is too early for a schedule that has a title.
        QTest::newRow("no title") << QString() << 12 << u"请输入日程名称"_s;
        QTest::newRow("start after end") << u"试拍"_s << 9 << u"开始时间不能晚于结束时间"_s;
    }
    void scheduleValidation() {
        QFETCH(QString, title);
        QFETCH(int, endHour);
        QFETCH(QString, message);
        AddScheduleDialog *dialog = openEditor();
        QVERIFY(dialog);
        dialog->titleField()->lineEdit()->insert(title);
        TimePickerDialog *endTime = shown(dialog->openEndTimePicker());
        QVERIFY(endTime);
        endTime->timeEdit()->setTime(QTime(endHour, 0));
        closePicker(endTime);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Comparing the whole list also proves that one message appeared and no second one. The
        // check happens before anything is sent, hence the zero requests below.
        QTRY_COMPARE(m_errors, QStringList{message});
        QCOMPARE(m_fake->requestCount(savePath), 0);
        QVERIFY(dialog->isVisible());
    }

    // The batch start changes every day; a later single change of Wednesday keeps the others.
    void batchHoursThenOneDay() {
        m_fake->replyEnvelope(hoursPath, 0, QJsonValue::Null, u"成功"_s, u"t"_s);
        AddScheduleDialog *dialog = openEditor();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->businessHoursLink(), Qt::LeftButton);
        QVERIFY(dialog->state().showBusinessHours());
        // The argument `true` picks the start of the range and `false` the end, for the batch
        // picker as for openDayPicker().
        TimePickerDialog *batch = shown(dialog->openBatchPicker(true));
        QVERIFY(batch);
        batch->timeEdit()->setTime(QTime(10, 0));
        closePicker(batch);
        QCOMPARE(dialog->weekTexts(), QStringList(7, u"10:00 - 17:00"_s));
        // Days count from 1 for Monday, so Wednesday is 3 here but index 2 in the list of texts.
        TimePickerDialog *wednesday = shown(dialog->openDayPicker(3, true));
        QVERIFY(wednesday);
        wednesday->timeEdit()->setTime(QTime(11, 30));
        closePicker(wednesday);
        QStringList expected(7, u"10:00 - 17:00"_s);
        expected[2] = u"11:30 - 17:00"_s;
        QCOMPARE(dialog->weekTexts(), expected);

        // Switching faces keeps everything; the hours save on their own.
        QTest::mouseClick(dialog->scheduleLink(), Qt::LeftButton);
        QTest::mouseClick(dialog->businessHoursLink(), Qt::LeftButton);
        QCOMPARE(dialog->weekTexts(), expected);
        // The visible face decides what is saved: with the business hours showing, only they are
        // sent and the schedule is not.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_fake->requestCount(hoursPath), 1);
        QCOMPARE(m_fake->requestCount(savePath), 0);
        const QJsonObject body = lastBody(hoursPath);
        QCOMPARE(body.value(u"user_id"_s).toInteger(), seller);
        const QJsonArray days = body.value(u"recurrence"_s).toArray();
        QCOMPARE(days.size(), 7);
        for (int day = 1; day <= 7; ++day) {
            const QJsonObject sent = days.at(day - 1).toObject();
            QCOMPARE(sent.value(u"day_of_week"_s).toInt(), day);
            QCOMPARE(sent.value(u"is_in_business"_s), QJsonValue(1));
            const QTime start = day == 3 ? QTime(11, 30) : QTime(10, 0);
            // The hours travel as instants on one fixed date, 1 January 2024, whatever the
            // weekday; day_of_week alone carries the day. Wednesday's start is therefore 11:30 on
            // that date, not on a Wednesday.
            QCOMPARE(sent.value(u"begin_time"_s).toInteger(),
                     QDateTime(QDate(2024, 1, 1), start).toSecsSinceEpoch());
            QCOMPARE(sent.value(u"end_time"_s).toInteger(),
                     QDateTime(QDate(2024, 1, 1), QTime(17, 0)).toSecsSinceEpoch());
        }
        QCOMPARE(m_successes, QStringList{u"保存成功"_s});
    }

    // An end before the start stops the save with that weekday's message; an equal end is fine.
    void weekdayValidation_data() {
        QTest::addColumn<int>("day");
        QTest::addColumn<QTime>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("Tuesday 08:00") << 2 << QTime(8, 0) << u"周二结束时间不能早于开始时间"_s;
        // The start stays at 09:00, so this end misses it by a single minute. Together with the
        // equal case below it pins the limit exactly.
        QTest::newRow("Sunday 08:59") << 7 << QTime(8, 59) << u"周日结束时间不能早于开始时间"_s;
        QTest::newRow("Tuesday 09:00, equal") << 2 << QTime(9, 0) << QString();
    }
    void weekdayValidation() {
        QFETCH(int, day);
        QFETCH(QTime, end);
        QFETCH(QString, message);
        m_fake->replyEnvelope(hoursPath, 0, QJsonValue::Null, u"成功"_s, u"t"_s);
        AddScheduleDialog *dialog = openEditor();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->businessHoursLink(), Qt::LeftButton);
        // The hours are checked even when the week is marked as closed, so the rows that expect a
        // message still get one.
        QTest::mouseClick(dialog->findChild<QRadioButton *>(), Qt::LeftButton); // "不营业时间"
        TimePickerDialog *picker = shown(dialog->openDayPicker(day, false));
        QVERIFY(picker);
        picker->timeEdit()->setTime(end);
        closePicker(picker);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // An empty message marks the row whose save must go through.
        if (message.isEmpty()) {
            QTRY_COMPARE(m_fake->requestCount(hoursPath), 1);
            const QJsonArray days = lastBody(hoursPath).value(u"recurrence"_s).toArray();
            QCOMPARE(days.size(), 7);
            QCOMPARE(days.at(day - 1)[u"begin_time"_s], days.at(day - 1)[u"end_time"_s]);
            // Monday is read although another day was edited, which shows that the radio button
            // applies beyond the edited day.
            QCOMPARE(days.at(0)[u"is_in_business"_s], QJsonValue(0));
            QCOMPARE(m_errors, QStringList());
        } else {
            QTRY_COMPARE(m_errors, QStringList{message});
            QCOMPARE(m_fake->requestCount(hoursPath), 0);
            QVERIFY(dialog->isVisible());
        }
    }

    // A refusal keeps the editor open with what was entered.
    void refusedSaveKeepsTheEditor() {
        // A non-zero code in the envelope means refusal, and its message has to reach the user
        // word for word as the error toast.
        m_fake->replyEnvelope(savePath, 40000, QJsonValue::Null, u"日程名称过长"_s, u"t"_s);
        AddScheduleDialog *dialog = openEditor();
        QVERIFY(dialog);
        dialog->titleField()->lineEdit()->insert(u"试拍"_s);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(m_errors, QStringList{u"日程名称过长"_s});
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->titleField()->text(), u"试拍"_s);
    }
};

TW_TEST_WIDGETS_MAIN(CalendarPageTest)
#include "tst_calendar_page.moc"
