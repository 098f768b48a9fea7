#pragma once

#include "calendarview/calendarTypes.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AddScheduleDialog;
class CalendarController;
class CalendarDataSource;
class CalendarDetailsDialog;
class CalendarImageSource;
class CalendarPageState;
class CalendarView;
class NetworkImageCache;
class QComboBox;
class QLabel;
class QPushButton;

// "日程": the signed-in seller's calendar entries in the calendar component, with a toolbar to
// choose the view, go back to today and reload ("刷新") and create a schedule ("创建"). A tapped
// appointment shows its details; custom schedules can be changed and deleted from there. What
// the page knows and decides lives in CalendarPageState.
class CalendarPage : public QWidget {
    Q_OBJECT
public:
    // Right of the header's date and its back/forward arrows, which end near 210 px.
    static constexpr int toolbarLeft = 240;
    static constexpr int toolbarTop = 18;

    // Shows `state` (and takes it over); loads at once. Avatars come through `images`, which must
    // outlive the page. The composition builds it (createCalendarPage).
    CalendarPage(CalendarPageState *state, NetworkImageCache &images, QWidget *parent = nullptr);
    ~CalendarPage() override;

    CalendarPageState &state() const { return *m_state; }
    CalendarView *calendar() const { return m_view; }
    CalendarController *controller() const { return m_controller; }
    QComboBox *viewChooser() const { return m_viewChooser; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *createButton() const { return m_create; }

    // What the page does for a tap on the calendar.
    void handleTap(const CalendarTapDetails &details);
    // The details of `appointment` (null when none opened).
    CalendarDetailsDialog *openDetails(const CalendarAppointment &appointment);
    // The schedule editor for `calendarId` (0: a new schedule).
    AddScheduleDialog *openEditor(qint64 calendarId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void placeOverlays();
    void showData();
    QCoro::Task<> confirmDelete(QPointer<CalendarDetailsDialog> dialog, qint64 calendarId);

    CalendarPageState *m_state;
    CalendarController *m_controller;
    CalendarDataSource *m_data;
    CalendarImageSource *m_images;
    CalendarView *m_view;
    QWidget *m_toolbar = nullptr;
    QComboBox *m_viewChooser = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    QLabel *m_loading = nullptr;
};
