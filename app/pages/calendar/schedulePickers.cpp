/*
 * Builds the date and time pickers of the schedule editor on a shared card. The base constructor
 * adds the title, the subclass creates its picker as a child of the card, and setPicker() then
 * adds picker and buttons below. Each change in a picker is emitted at once, so listeners need not
 * wait for the dialog's result.
 */
#include "pages/calendar/schedulePickers.h"

#include "controls/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SchedulePickerDialog::SchedulePickerDialog(QWidget *context, const QString &title)
    : OverlayDialog(context) {
    setCardColor(QColor(0x33, 0x33, 0x33));
    card()->setMaximumSize(maxWidth, maxHeight);
    auto *heading = new QLabel(title, card());
    heading->setObjectName(u"pickerTitle"_s);
    heading->setFont(Theme::font(13, QFont::DemiBold));
    heading->setStyleSheet(u"color: #F2F2F5;"_s);
    cardLayout()->addWidget(heading);
}

// Appends to the card's layout, so it must run once, after the base constructor has added the
// title. The stretch of 1 gives spare height to the picker, not to the title or buttons.
void SchedulePickerDialog::setPicker(QWidget *picker) {
    cardLayout()->addWidget(picker, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(u"关闭"_s, card());
    auto *confirm = new QPushButton(u"确认"_s, card());
    close->setObjectName(u"pickerClose"_s);
    confirm->setObjectName(u"pickerConfirm"_s);
    for (QPushButton *button : {close, confirm}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFlat(true);
        button->setStyleSheet(
            u"QPushButton { color: #7E91FA; padding: 6px 14px; border: none; font-size: 11pt; }"
            u"QPushButton:hover { background: rgba(126,145,250,0.14); border-radius: 6px; }"_s);
        buttons->addWidget(button);
    }
    cardLayout()->addLayout(buttons);
    // The choice is already applied: both buttons only close.
    connect(close, &QPushButton::clicked, this, [this] { finishWith(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { finishWith(true); });
}

DatePickerDialog::DatePickerDialog(QWidget *context, QDate date)
    : SchedulePickerDialog(context, u"选择日期"_s)
    , m_calendar(new QCalendarWidget(card())) {
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Set before selectionChanged is connected, so opening the dialog does not emit datePicked for
    // the date it was given.
    m_calendar->setSelectedDate(date);
    m_calendar->setMinimumSize(300, 260);
    m_calendar->setStyleSheet(
        u"QCalendarWidget QWidget { alternate-background-color: #3A3A3C; }"
        u"QCalendarWidget QAbstractItemView { background: #2C2C2E; color: #F2F2F5;"
        u" selection-background-color: #7E91FA; selection-color: white; }"
        u"QCalendarWidget QAbstractItemView:disabled { color: #6C6C75; }"
        u"QCalendarWidget QToolButton { color: #F2F2F5; background: transparent; font-size: 11pt; }"
        u"QCalendarWidget #qt_calendar_navigationbar { background: #333333; }"_s);
    setPicker(m_calendar);
    // selectionChanged carries no date, so the new one is read back from the calendar.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { emit datePicked(m_calendar->selectedDate()); });
}

// The time is rebuilt from hour and minute alone, so 14:35:48 starts as 14:35:00 and picked times
// do not carry hidden seconds.
TimePickerDialog::TimePickerDialog(QWidget *context, QTime time, bool twelveHour)
    : SchedulePickerDialog(context, u"选择时间"_s)
    , m_edit(new QTimeEdit(QTime(time.hour(), time.minute()), card())) {
    // Only the display differs: 14:05 appears as 2:05 with an AM/PM mark or as 14:05, and
    // timePicked carries the same QTime either way.
    m_edit->setDisplayFormat(twelveHour ? u"AP h:mm"_s : u"HH:mm"_s);
    // Stepping past the end of a section goes on at its other end, for example from minute 59 to
    // 00.
    m_edit->setWrapping(true);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setFont(Theme::font(20));
    m_edit->setMinimumSize(220, 56);
    m_edit->setStyleSheet(u"QTimeEdit { background: #2C2C2E; color: #F2F2F5; border: 1px solid #48484A;"
                          u" border-radius: 8px; padding: 4px 8px; }"_s);
    setPicker(m_edit);
    connect(m_edit, &QTimeEdit::timeChanged, this, &TimePickerDialog::timePicked);
}
