#pragma once

#include "controls/dialogs/overlayDialog.h"

#include <QList>

class AddScheduleState;
class AutoUnfocusTextField;
class DatePickerDialog;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TimePickerDialog;

// The schedule editor: a custom schedule on one face, the weekly business hours on the other.
// What it knows and decides lives in AddScheduleState; the dialog shows it and opens the pickers.
class AddScheduleDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Shows `state` (and takes it over; CalendarPageState::editorFor makes it). Loading starts at
    // once.
    AddScheduleDialog(QWidget *context, AddScheduleState *state);

    AddScheduleState &state() const { return *m_state; }

    // The pickers the rows open; each applies its choice at once and deletes itself when closed.
    DatePickerDialog *openStartDatePicker();
    DatePickerDialog *openEndDatePicker();
    TimePickerDialog *openStartTimePicker();
    TimePickerDialog *openEndTimePicker();
    TimePickerDialog *openBatchPicker(bool start);
    TimePickerDialog *openDayPicker(int dayOfWeek, bool start);

    QPushButton *saveButton() const;
    QPushButton *businessHoursLink() const { return m_businessLink; }
    QPushButton *scheduleLink() const { return m_scheduleLink; }
    AutoUnfocusTextField *titleField() const { return m_title; }
    // The texts of the rows: start date, start time, end date, end time.
    QStringList scheduleTexts() const;
    // "HH:mm - HH:mm" per weekday, Monday first.
    QStringList weekTexts() const;

signals:
    // A face was saved (the editor closes right after).
    void saved();

private:
    QWidget *buildScheduleFace();
    QWidget *buildBusinessFace();
    QPushButton *linkButton(const QString &text, QWidget *parent);
    QPushButton *valueButton(QWidget *parent);
    QWidget *buttonRow(QWidget *parent, QPushButton **save);
    void refresh();
    template <typename Picker> Picker *open(Picker *picker);

    AddScheduleState *m_state;
    QStackedWidget *m_faces = nullptr;
    AutoUnfocusTextField *m_title = nullptr;
    QPushButton *m_businessLink = nullptr;
    QPushButton *m_scheduleLink = nullptr;
    QPushButton *m_saveSchedule = nullptr;
    QPushButton *m_saveHours = nullptr;
    QList<QPushButton *> m_scheduleRows; // start date, start time, end date, end time
    QRadioButton *m_closed = nullptr;
    QRadioButton *m_open = nullptr;
    QPushButton *m_batchStart = nullptr;
    QPushButton *m_batchEnd = nullptr;
    QList<std::pair<QPushButton *, QPushButton *>> m_dayRows;
};
