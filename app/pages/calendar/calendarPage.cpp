/*
 * Joins the calendar component, a toolbar and a loading notice into one page and connects them
 * with CalendarPageState. Entries, view and display date come from the state's signals and go on
 * to the data source and the controller, which the calendar view draws from. User actions go the
 * other way: the chooser and the buttons call the state or open the editor, and taps on the
 * calendar open dialogs over the page. The toolbar and the notice lie above the calendar outside
 * the layout, so the page positions them itself after construction and on resizing.
 */
#include "pages/calendar/calendarPage.h"

#include "calendarview/calendarController.h"
#include "calendarview/calendarDataSource.h"
#include "calendarview/calendarImageSource.h"
#include "calendarview/calendarView.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/theme.h"
#include "pages/calendar/addScheduleDialog.h"
#include "pages/calendar/calendarDetailsDialog.h"
#include "provider/calendar/calendarPageState.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Fields not set here keep the defaults of CalendarStyle. The two background colours equal the
// window colour the page's constructor puts into its palette; change them together, or the page
// and the calendar will differ.
CalendarStyle pageStyle() {
    CalendarStyle style;
    style.firstDayOfWeek = Qt::Monday;
    style.headerDateFormat = u"yyyy-MM-dd"_s;
    style.timeSlotFormat = u"H:mm"_s;
    style.headerTextColor = QColor(0xF7, 0xF7, 0xF7);
    style.headerBackground = QColor(0x20, 0x20, 0x20);
    style.background = QColor(0x20, 0x20, 0x20);
    QFont header = Theme::font(18);
    style.headerFont = header;
    // Names under the avatars in the light text colour: dark grey would vanish on this background.
    style.resourceNameFont = Theme::font(12, QFont::Medium);
    style.resourceNameColor = QColor::fromRgba(Theme::text);
    style.avatarSize = 50;
    return style;
}

} // namespace

CalendarPage::CalendarPage(CalendarPageState *state, NetworkImageCache &images, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_controller(new CalendarController(this))
    , m_data(new CalendarDataSource(this))
    , m_images(new NetworkCalendarImageSource(&images, this))
    , m_view(new CalendarView(this)) {
    // The page takes over the state as its child, so the state lives as long as the slots and
    // dialogs here that use it.
    m_state->setParent(this);
    setObjectName(u"calendarPage"_s);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The window colour shows only because auto-fill is switched on above.
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    setPalette(palette);

    // The calendar takes the present moment from the application's Clock, which also gives the
    // start date below, so both follow the same time.
    m_controller->setNowFunction([] { return Clock::instance().now(); });
    // View and date are set before the controller is handed to the calendar view, so the view
    // starts out with them.
    m_controller->setView(m_state->view());
    const QDateTime start = CalendarPageState::initialDisplayDate(Clock::instance().now());
    m_controller->setDisplayDate(start);
    m_view->setObjectName(u"calendarView"_s);
    m_view->setCalendarStyle(pageStyle());
    m_view->setController(m_controller);
    m_view->setDataSource(m_data);
    m_view->setImageSource(m_images);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    buildToolbar();
    m_loading = new QLabel(u"正在加载日程…"_s, this);
    m_loading->setObjectName(u"calendarLoading"_s);
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFont(Theme::font(11));
    m_loading->setStyleSheet(u"QLabel { color: #F2F2F5; background: rgba(44,44,46,0.92); border-radius: 10px;"
                             u" padding: 10px 18px; }"_s);
    m_loading->hide();

    connect(m_view, &CalendarView::tapped, this, &CalendarPage::handleTap);
    connect(m_state, &CalendarPageState::dataSourceChanged, this, &CalendarPage::showData);
    // Connected before getUserCalendarList() starts below, so a loading change reported right at
    // its beginning still reaches the notice.
    connect(m_state, &CalendarPageState::loadingChanged, m_loading, &QWidget::setVisible);
    connect(m_state, &CalendarPageState::viewChanged, m_controller, &CalendarController::setView);
    // Moves the shown period and the selection together, so the requested day is also the selected
    // one.
    connect(m_state, &CalendarPageState::displayDateRequested, this, [this](const QDateTime &moment) {
        m_controller->setDisplayDate(moment);
        m_controller->setSelectedDate(moment);
    });
    // Comes after the toolbar and the notice have been made, since placeOverlays() uses both
    // without checking.
    placeOverlays();
    onFinished(m_state->getUserCalendarList(), this, [] {});
}

CalendarPage::~CalendarPage() {
    // The view reads the shared controller and data source while it goes: it goes first.
    delete m_view;
}

void CalendarPage::buildToolbar() {
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(u"calendarToolbar"_s);
    m_toolbar->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_viewChooser = new QComboBox(m_toolbar);
    m_viewChooser->setObjectName(u"calendarViewChooser"_s);
    // Each item carries its view kind as data. The handler below reads the kind from there, so the
    // order of the choices can change freely.
    for (const auto &[kind, label] : CalendarPageState::viewChoices())
        m_viewChooser->addItem(label, QVariant::fromValue(kind));
    // findData() gives -1 for a kind that is not among the choices, and the chooser then shows no
    // selection.
    m_viewChooser->setCurrentIndex(m_viewChooser->findData(QVariant::fromValue(m_state->view())));
    m_viewChooser->setFont(Theme::font(11));
    m_viewChooser->setMinimumWidth(112);
    m_viewChooser->setCursor(Qt::PointingHandCursor);
    m_viewChooser->setStyleSheet(
        u"QComboBox { background: #2C2C2E; color: #F7F7F7; border: 1px solid #48484A; border-radius: 6px;"
        u" padding: 4px 10px; min-height: 22px; }"
        u"QComboBox:hover { border-color: #7E91FA; }"
        u"QComboBox QAbstractItemView { background: #2C2C2E; color: #F7F7F7;"
        u" selection-background-color: #7E91FA; border: 1px solid #48484A; }"_s);
    row->addWidget(m_viewChooser);
    row->addStretch(1);

    const QString buttonStyle =
        u"QPushButton { background: transparent; color: #F7F7F7; border: none; padding: 4px 6px; }"
        u"QPushButton:hover { color: #7E91FA; }"_s;
    m_refresh = new QPushButton(u"刷新"_s, m_toolbar);
    m_create = new QPushButton(u"创建"_s, m_toolbar);
    for (QPushButton *button : {m_refresh, m_create}) {
        button->setFont(Theme::font(16));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle);
    }
    row->addWidget(m_refresh);
    row->addSpacing(40);
    row->addWidget(m_create);
    row->addSpacing(24);

    // activated comes from the user's choice and not from setCurrentIndex(). The new kind goes to
    // the state first; the controller follows through viewChanged.
    connect(m_viewChooser, &QComboBox::activated, this, [this](int index) {
        m_state->setView(m_viewChooser->itemData(index).value<CalendarViewKind>());
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { onFinished(m_state->refresh(), this, [] {}); });
    connect(m_create, &QPushButton::clicked, this, [this] { openEditor(0); });
}

void CalendarPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void CalendarPage::placeOverlays() {
    const int height = m_toolbar->sizeHint().height();
    // On a page 1000 pixels wide the toolbar starts at 240 and is 760 wide. Below 240 the
    // difference would be negative, so qMax holds it at 0.
    m_toolbar->setGeometry(toolbarLeft, toolbarTop, qMax(0, width() - toolbarLeft), height);
    // Only the controls take clicks: the header and the calendar show through between them.
    m_toolbar->layout()->activate();
    // childrenRegion() uses the children's present geometry, so the layout has to be activated
    // first; a mask made from old positions would cut off parts of the buttons.
    m_toolbar->setMask(m_toolbar->childrenRegion());
    m_toolbar->raise();
    m_loading->adjustSize();
    // A notice of 160 by 40 on a page of 1000 by 600 goes to (420, 280). The page's height needs
    // `this->` because the local `height` is the toolbar's.
    m_loading->move((width() - m_loading->width()) / 2, (this->height() - m_loading->height()) / 2);
    m_loading->raise();
}

void CalendarPage::showData() {
    m_data->setData(m_state->appointments(), m_state->resources());
}

// Reacts to appointments and to the mark for further ones; taps on other elements do nothing. The
// emptiness check is needed because first() must not be called on an empty list.
void CalendarPage::handleTap(const CalendarTapDetails &details) {
    switch (details.element) {
    case CalendarElement::Appointment:
        if (!details.appointments.isEmpty())
            openDetails(details.appointments.first());
        return;
    case CalendarElement::MoreAppointmentRegion: {
        auto *dialog = new CalendarDayDialog(this, details.date, details.appointments);
        onFinished(OverlayDialog::run(dialog), this, [](std::optional<bool>) {});
        return;
    }
    default:
        return;
    }
}

CalendarDetailsDialog *CalendarPage::openDetails(const CalendarAppointment &appointment) {
    auto *dialog = new CalendarDetailsDialog(this, m_state->detailsFor(appointment), m_images);
    connect(dialog, &CalendarDetailsDialog::editRequested, this, [this](qint64 id) { openEditor(id); });
    // The dialog is the sender and so exists when this lambda runs. It is passed on as a QPointer
    // because it may be closed while confirmDelete() waits.
    connect(dialog, &CalendarDetailsDialog::deleteRequested, this,
            [this, dialog](qint64 id) { onFinished(confirmDelete(dialog, id), this, [] {}); });
    onFinished(OverlayDialog::run(dialog), this, [](std::optional<bool>) {});
    return dialog;
}

// The dialog takes over the state that editorFor() returns. `editing` is copied into the handler,
// so scheduleSaved() learns whether an entry was changed or added without asking the dialog.
AddScheduleDialog *CalendarPage::openEditor(qint64 calendarId) {
    auto *dialog = new AddScheduleDialog(this, m_state->editorFor(calendarId));
    const bool editing = calendarId != 0;
    connect(dialog, &AddScheduleDialog::saved, this,
            [this, editing] { onFinished(m_state->scheduleSaved(editing), this, [] {}); });
    onFinished(OverlayDialog::run(dialog), this, [](std::optional<bool>) {});
    return dialog;
}

QCoro::Task<> CalendarPage::confirmDelete(QPointer<CalendarDetailsDialog> dialog, qint64 calendarId) {
    QWidget *over = dialog ? static_cast<QWidget *>(dialog) : this;
    auto asking = whileAlive(this, DialogManager::showConfirmDialog(over, u"确定删除自定义日程吗？"_s));
    const std::optional<bool> confirmed = co_await asking;
    // An empty optional also compares unequal to true, so a question closed without an answer
    // stops here just as a refusal does.
    if (confirmed != true)
        co_return;
    // The details dialog may have gone during this wait, hence the second look at the pointer
    // afterwards. If the deletion does not succeed, the dialog stays open.
    const bool deleted = co_await m_state->deleteSchedule(calendarId);
    if (deleted && dialog)
        dialog->finishWith(true);
}
