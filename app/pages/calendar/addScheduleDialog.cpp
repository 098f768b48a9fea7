/*
 * Builds the schedule editor's two faces and keeps them in step with AddScheduleState. Input makes
 * a round trip: the title field, the mode buttons and the pickers call setters on the state, and
 * its changed signal runs refresh(), which writes the state's values back into the widgets. Both
 * faces have to exist before the first refresh(), because it fills the hidden one too. Saving
 * starts a task on the state, and the state's saved and closeRequested signals, not the task's
 * result, tell the dialog what to do next.
 */
#include "pages/calendar/addScheduleDialog.h"

#include "controls/autoUnfocusTextField.h"
#include "controls/theme.h"
#include "pages/calendar/schedulePickers.h"
#include "provider/calendar/addScheduleState.h"
#include "utils/taskUtils.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kHighlight = u"#7E91FA"_s;

QLabel *plainLabel(const QString &text, QWidget *parent, const QString &color = u"#F2F2F5"_s) {
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(11));
    label->setStyleSheet(u"color: %1;"_s.arg(color));
    return label;
}

QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(15, QFont::DemiBold));
    label->setStyleSheet(u"color: %1;"_s.arg(kHighlight));
    return label;
}

} // namespace

AddScheduleDialog::AddScheduleDialog(QWidget *context, AddScheduleState *state)
    : OverlayDialog(context)
    , m_state(state) {
    // The state becomes a child of the dialog, so Qt deletes it together with the dialog and the
    // raw pointer stays usable in the slots connected below. The caller must not delete it or give
    // it to a second dialog.
    m_state->setParent(this);
    setObjectName(u"addScheduleDialog"_s);
    setCardColor(QColor(0x33, 0x33, 0x33));
    // One style sheet on the card serves both faces. Its selectors depend on the object names set
    // in buttonRow() and on the role property set in linkButton() and valueButton(); a name
    // changed on one side only leaves the button unstyled.
    card()->setStyleSheet(
        u"QPushButton#saveButton { background: #7E91FA; color: white; border: none; border-radius: 8px;"
        u" min-width: 76px; min-height: 32px; font-weight: 600; }"
        u"QPushButton#saveButton:hover { background: #93A3FB; }"
        u"QPushButton#cancelButton { background: rgba(255,255,255,0.10); color: #F2F2F5; border-radius: 8px;"
        u" border: 1px solid rgba(255,255,255,0.16); min-width: 76px; min-height: 32px; }"
        u"QPushButton[role=\"value\"] { background: #2C2C2E; color: #F2F2F5; border: 1px solid #48484A;"
        u" border-radius: 6px; padding: 5px 10px; text-align: left; }"
        u"QPushButton[role=\"value\"]:hover { border-color: #7E91FA; }"
        u"QPushButton[role=\"link\"] { background: transparent; color: #8E8E93; border: none; padding: 2px "
        u"4px; }"
        u"QPushButton[role=\"link\"]:hover { color: #C7C7CC; }"
        u"QRadioButton { color: #F2F2F5; }"_s);

    // m_faces is assigned before the faces are built because both builders use it as the parent of
    // their widget. The order of adding fixes the indexes that refresh() selects: 0 for the
    // schedule, 1 for the business hours.
    m_faces = new QStackedWidget(card());
    m_faces->addWidget(buildScheduleFace());
    m_faces->addWidget(buildBusinessFace());
    m_faces->setMinimumWidth(contentWidthLimit(420));
    cardLayout()->addWidget(m_faces);

    // Connected after both faces are built, since refresh() uses their widgets without checking
    // for null.
    connect(m_state, &AddScheduleState::changed, this, &AddScheduleDialog::refresh);
    connect(m_state, &AddScheduleState::saved, this, &AddScheduleDialog::saved);
    // A close asked for by the state ends the dialog with true, while the cancel button of either
    // face ends it with false.
    connect(m_state, &AddScheduleState::closeRequested, this, [this] { finishWith(true); });
    // The first refresh shows what the state already holds, so the rows have texts however long
    // initState() takes. What changes later arrives through the changed signal.
    refresh();
    onFinished(m_state->initState(), this, [] {});
}

// The role property is set before the button is first shown. Qt evaluates property selectors when
// it polishes a widget, so a role changed afterwards would not restyle the button by itself.
QPushButton *AddScheduleDialog::linkButton(const QString &text, QWidget *parent) {
    auto *link = new QPushButton(text, parent);
    link->setProperty("role", u"link"_s);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(Theme::font(10));
    return link;
}

// The button starts without a text; refresh() supplies it, which is why the caller has to keep the
// pointer in a member or a list.
QPushButton *AddScheduleDialog::valueButton(QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setProperty("role", u"value"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::font(11));
    return button;
}

// Returns the row and hands the save button out through `save`, which must not be null. Cancel
// does the same on both faces and is connected here; saving starts a different task on each face,
// so each builder connects its own button.
QWidget *AddScheduleDialog::buttonRow(QWidget *parent, QPushButton **save) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->addStretch(1);
    auto *cancel = new QPushButton(u"取消"_s, row);
    cancel->setObjectName(u"cancelButton"_s);
    *save = new QPushButton(u"保存"_s, row);
    (*save)->setObjectName(u"saveButton"_s);
    for (QPushButton *button : {cancel, *save}) {
        button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(button);
    }
    connect(cancel, &QPushButton::clicked, this, [this] { finishWith(false); });
    return row;
}

QWidget *AddScheduleDialog::buildScheduleFace() {
    auto *face = new QWidget(m_faces);
    auto *layout = new QVBoxLayout(face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    // The prefix is chosen once, while the face is built, and refresh() does not touch it. The
    // state therefore has to know whether it is editing before the dialog is constructed.
    titleRow->addWidget(heading((m_state->editing() ? u"编辑"_s : u"添加"_s) + u"新日程"_s, face));
    titleRow->addStretch(1);
    m_businessLink = linkButton(u"营业时间"_s, face);
    titleRow->addWidget(m_businessLink);
    layout->addLayout(titleRow);

    m_title = new AutoUnfocusTextField(u"日程名称"_s, face);
    m_title->lineEdit()->setStyleSheet(u"QLineEdit { background: #2C2C2E; color: #F2F2F5; border: 1px solid"
                                       u" #48484A; border-radius: 6px; padding: 6px 8px; }"
                                       u"QLineEdit:focus { border-color: #7E91FA; }"_s);
    layout->addWidget(m_title);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // The order of the captions is also the index order of m_scheduleRows and of the list
    // scheduleTexts() returns. Row 2, for example, is the end date in all three and opens the end
    // date picker below, so a reordering has to be made in all of these places.
    const QString captions[] = {u"开始日期: "_s, u"开始时间: "_s, u"结束日期: "_s, u"结束时间: "_s};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(plainLabel(captions[row], face, u"#C7C7CC"_s), row, 0);
        QPushButton *value = valueButton(face);
        grid->addWidget(value, row, 1);
        m_scheduleRows.append(value);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(buttonRow(face, &m_saveSchedule));

    // The link changes only the state. The visible face follows in refresh(), which keeps the
    // state and the stacked widget from disagreeing.
    connect(m_businessLink, &QPushButton::clicked, this, [this] { m_state->setShowBusinessHours(true); });
    connect(m_title, &AutoUnfocusTextField::textChanged, m_state, &AddScheduleState::setTitle);
    connect(m_scheduleRows[0], &QPushButton::clicked, this, &AddScheduleDialog::openStartDatePicker);
    connect(m_scheduleRows[1], &QPushButton::clicked, this, &AddScheduleDialog::openStartTimePicker);
    connect(m_scheduleRows[2], &QPushButton::clicked, this, &AddScheduleDialog::openEndDatePicker);
    connect(m_scheduleRows[3], &QPushButton::clicked, this, &AddScheduleDialog::openEndTimePicker);
    // The bool result is dropped on purpose of the design: a successful save is announced by the
    // state's signals, which the constructor has connected.
    connect(m_saveSchedule, &QPushButton::clicked, this,
            [this] { onFinished(m_state->postCustomCalendar(), this, [](bool) {}); });
    return face;
}

QWidget *AddScheduleDialog::buildBusinessFace() {
    auto *face = new QWidget(m_faces);
    auto *layout = new QVBoxLayout(face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    m_scheduleLink = linkButton((m_state->editing() ? u"编辑"_s : u"添加"_s) + u"新日程"_s, face);
    titleRow->addWidget(m_scheduleLink);
    titleRow->addStretch(1);
    titleRow->addWidget(heading(u"营业时间"_s, face));
    layout->addLayout(titleRow);

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(plainLabel(u"选择模式:"_s, face, u"#C7C7CC"_s));
    m_closed = new QRadioButton(u"不营业时间"_s, face);
    m_open = new QRadioButton(u"营业时间"_s, face);
    auto *modes = new QButtonGroup(face);
    // The ids carry the meaning of the choice: 0 is closed, 1 is open, and the idClicked handler
    // below compares with 1.
    modes->addButton(m_closed, 0);
    modes->addButton(m_open, 1);
    modeRow->addWidget(m_closed);
    modeRow->addWidget(m_open);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    auto *batchRow = new QHBoxLayout;
    batchRow->addWidget(plainLabel(u"批量改时:"_s, face, u"#C7C7CC"_s));
    m_batchStart = valueButton(face);
    m_batchEnd = valueButton(face);
    batchRow->addWidget(m_batchStart);
    batchRow->addWidget(plainLabel(u" - "_s, face));
    batchRow->addWidget(m_batchEnd);
    batchRow->addStretch(1);
    layout->addLayout(batchRow);

    layout->addWidget(plainLabel(u"以下可点击时间进行单独调整:"_s, face, u"#8E8E93"_s));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Days run from 1 for Monday to 7 for Sunday, while grid rows and m_dayRows count from 0, so
    // Wednesday (3) is in row 2 and in m_dayRows[2]. The click handlers copy `day`, because the
    // loop variable is gone by the time they run.
    for (int day = 1; day <= 7; ++day) {
        grid->addWidget(plainLabel(AddScheduleState::weekdayName(day) + u':', face, u"#C7C7CC"_s), day - 1,
                        0);
        QPushButton *start = valueButton(face);
        QPushButton *end = valueButton(face);
        grid->addWidget(start, day - 1, 1);
        grid->addWidget(plainLabel(u" - "_s, face), day - 1, 2);
        grid->addWidget(end, day - 1, 3);
        m_dayRows.append(std::pair(start, end));
        connect(start, &QPushButton::clicked, this, [this, day] { openDayPicker(day, true); });
        connect(end, &QPushButton::clicked, this, [this, day] { openDayPicker(day, false); });
    }
    // Column 4 holds no widget and takes the spare width, so the captions and buttons stay close
    // together at the left.
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    layout->addWidget(buttonRow(face, &m_saveHours));

    connect(m_scheduleLink, &QPushButton::clicked, this, [this] { m_state->setShowBusinessHours(false); });
    // idClicked reports clicks of the user but not the setChecked() call in refresh(), so showing
    // the state does not write back into it.
    connect(modes, &QButtonGroup::idClicked, this, [this](int id) { m_state->setIsInBusiness(id == 1); });
    connect(m_batchStart, &QPushButton::clicked, this, [this] { openBatchPicker(true); });
    connect(m_batchEnd, &QPushButton::clicked, this, [this] { openBatchPicker(false); });
    connect(m_saveHours, &QPushButton::clicked, this,
            [this] { onFinished(m_state->postCustomRecurrence(), this, [](bool) {}); });
    return face;
}

void AddScheduleDialog::refresh() {
    const AddScheduleState &state = *m_state;
    m_faces->setCurrentIndex(state.showBusinessHours() ? 1 : 0);
    // Setting the text of a line edit moves its cursor to the end. Without this comparison, typing
    // in the middle of the title would make the cursor jump as the change comes back from the
    // state.
    if (m_title->text() != state.title())
        m_title->setText(state.title());
    const QStringList texts = scheduleTexts();
    for (int row = 0; row < 4; ++row)
        m_scheduleRows[row]->setText(texts[row]);
    (state.isInBusiness() ? m_open : m_closed)->setChecked(true);
    // The batch buttons have no value of their own and show Monday's hours, the same ones
    // openBatchPicker() starts from. Changing Monday alone therefore changes these two texts as
    // well.
    m_batchStart->setText(AddScheduleState::formatPDTime(state.dayHours(1).start));
    m_batchEnd->setText(AddScheduleState::formatPDTime(state.dayHours(1).end));
    for (int day = 1; day <= 7; ++day) {
        m_dayRows[day - 1].first->setText(AddScheduleState::formatPDTime(state.dayHours(day).start));
        m_dayRows[day - 1].second->setText(AddScheduleState::formatPDTime(state.dayHours(day).end));
    }
}

// Splits the two moments into four texts in row order. A start of 3 May 2024, 09:05 gives
// "2024-05-03" and "09:05" as the first two entries.
QStringList AddScheduleDialog::scheduleTexts() const {
    const QDateTime start = m_state->startTime();
    const QDateTime end = m_state->endTime();
    return {start.toString(u"yyyy-MM-dd"_s), start.toString(u"HH:mm"_s), end.toString(u"yyyy-MM-dd"_s),
            end.toString(u"HH:mm"_s)};
}

QStringList AddScheduleDialog::weekTexts() const {
    QStringList texts;
    for (int day = 1; day <= 7; ++day) {
        const AddScheduleState::DayHours hours = m_state->dayHours(day);
        texts << AddScheduleState::formatPDTime(hours.start) + u" - "_s +
                     AddScheduleState::formatPDTime(hours.end);
    }
    return texts;
}

// Asks the state which face is showing, so the answer agrees with what refresh() selects.
QPushButton *AddScheduleDialog::saveButton() const {
    return m_state->showBusinessHours() ? m_saveHours : m_saveSchedule;
}

// Starts the picker and returns without waiting for it to close. The closing result is ignored
// because the choice has already reached the state through the picker's signal, which callers
// connect before coming here. The returned pointer is good only while the picker is open.
template <typename Picker> Picker *AddScheduleDialog::open(Picker *picker) {
    onFinished(OverlayDialog::run(picker), this, [](std::optional<bool>) {});
    return picker;
}

DatePickerDialog *AddScheduleDialog::openStartDatePicker() {
    auto *picker = new DatePickerDialog(this, m_state->startTime().date());
    connect(picker, &DatePickerDialog::datePicked, m_state, &AddScheduleState::setStartDate);
    return open(picker);
}

DatePickerDialog *AddScheduleDialog::openEndDatePicker() {
    auto *picker = new DatePickerDialog(this, m_state->endTime().date());
    connect(picker, &DatePickerDialog::datePicked, m_state, &AddScheduleState::setEndDate);
    return open(picker);
}

// The last argument selects the 12-hour dial, as for the end time; the business hours pass false
// and get the 24-hour wheel.
TimePickerDialog *AddScheduleDialog::openStartTimePicker() {
    auto *picker = new TimePickerDialog(this, m_state->startTime().time(), true);
    connect(picker, &TimePickerDialog::timePicked, m_state, &AddScheduleState::setStartTimeOfDay);
    return open(picker);
}

TimePickerDialog *AddScheduleDialog::openEndTimePicker() {
    auto *picker = new TimePickerDialog(this, m_state->endTime().time(), true);
    connect(picker, &TimePickerDialog::timePicked, m_state, &AddScheduleState::setEndTimeOfDay);
    return open(picker);
}

// With `start` true and Monday set to 09:00 - 18:00, the picker opens at 09:00 and reports to
// setBatchStart; with false it opens at 18:00 and reports to setBatchEnd.
TimePickerDialog *AddScheduleDialog::openBatchPicker(bool start) {
    const AddScheduleState::DayHours monday = m_state->dayHours(1);
    auto *picker = new TimePickerDialog(this, start ? monday.start : monday.end, false);
    connect(picker, &TimePickerDialog::timePicked, m_state,
            start ? &AddScheduleState::setBatchStart : &AddScheduleState::setBatchEnd);
    return open(picker);
}

TimePickerDialog *AddScheduleDialog::openDayPicker(int dayOfWeek, bool start) {
    const AddScheduleState::DayHours hours = m_state->dayHours(dayOfWeek);
    auto *picker = new TimePickerDialog(this, start ? hours.start : hours.end, false);
    // timePicked carries the time alone, so the lambda adds the day and the end of the range it
    // was opened for. Both are copied, as this function has returned long before the user picks.
    connect(picker, &TimePickerDialog::timePicked, m_state, [this, dayOfWeek, start](QTime time) {
        if (start)
            m_state->setDayStart(dayOfWeek, time);
        else
            m_state->setDayEnd(dayOfWeek, time);
    });
    return open(picker);
}
