#pragma once

#include "controls/dialogs/overlayDialog.h"
#include "provider/calendar/calendarPageState.h"

#include <QList>

class CalendarImageSource;
class QLabel;
class QPushButton;

// The details of one tapped appointment: its subject in its colour, the person on the other
// side, type, start, end and place. Custom schedules also offer "修改" and "删除".
class CalendarDetailsDialog : public OverlayDialog {
    Q_OBJECT
public:
    // `images` (may be null) gives the person's avatar.
    CalendarDetailsDialog(QWidget *context, const CalendarPageState::Details &details,
                          CalendarImageSource *images);

    const CalendarPageState::Details &details() const { return m_details; }
    // The action buttons, left to right.
    QStringList actionTexts() const;

signals:
    void editRequested(qint64 calendarId);
    void deleteRequested(qint64 calendarId);

private:
    CalendarPageState::Details m_details;
    QList<QPushButton *> m_actions;
};

// What a tap on a day's "+N" mark shows: the day and all its appointments.
class CalendarDayDialog : public OverlayDialog {
    Q_OBJECT
public:
    CalendarDayDialog(QWidget *context, const QDateTime &date,
                      const QList<CalendarAppointment> &appointments);
};
