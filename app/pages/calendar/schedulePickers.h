#pragma once

#include "controls/dialogs/overlayDialog.h"

#include <QDate>
#include <QTime>

class QCalendarWidget;
class QTimeEdit;

// The pickers of the schedule editor: a titled card with the picker and "关闭" / "确认", which
// both only close it; a choice applies as soon as it is made.
class SchedulePickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr int maxWidth = 368;
    static constexpr int maxHeight = 756;

protected:
    SchedulePickerDialog(QWidget *context, const QString &title);
    // Puts `picker` between the title and the buttons.
    void setPicker(QWidget *picker);
};

// "选择日期": a month calendar, Monday first.
class DatePickerDialog : public SchedulePickerDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget *context, QDate date);
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void datePicked(QDate date);

private:
    QCalendarWidget *m_calendar;
};

// "选择时间": hour and minute in one-minute steps, on a 12-hour dial (`twelveHour`) or as the
// 24-hour wheel of the business hours.
class TimePickerDialog : public SchedulePickerDialog {
    Q_OBJECT
public:
    TimePickerDialog(QWidget *context, QTime time, bool twelveHour);
    QTimeEdit *timeEdit() const { return m_edit; }

signals:
    void timePicked(QTime time);

private:
    QTimeEdit *m_edit;
};
