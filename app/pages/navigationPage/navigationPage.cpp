/*
 * Assembles the main frame: a window move area on top, the navigation pane at the left and a stack
 * of pages beside it. A click in the pane goes through chooseEntry(), which asks NavigationEntries
 * for a request and passes it to AppEvents as a route to open or push. The page is put on screen
 * separately, by showPage(), which records the location and lets the highlight follow it. That
 * recorded location is what the next choice is compared with. Profile data comes from
 * NavigationPageState and is shown in the pane's footer.
 */
#include "pages/navigationPage/navigationPage.h"

#include "pages/navigationPage/navigationEntries.h"
#include "pages/navigationPage/navigationPane.h"
#include "pages/navigationPage/signOut.h"
#include "pages/navigationPage/windowMoveArea.h"
#include "provider/common/appEvents.h"
#include "provider/navigation/navigationPageState.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

struct NavigationPage::Parts {
    explicit Parts(NavigationPageState *state)
        : state(state) {}

    NavigationPageState *state;
    // Becomes null by itself when the page is deleted, so child() does not answer a dangling
    // pointer.
    QPointer<QWidget> child;
    // Where the shown page was opened: what the entries compare their targets with.
    RouteLocation shown;
    NavigationEntries entries;

    WindowMoveArea *moveArea = nullptr;
    NavigationPane *pane = nullptr;
    QStackedLayout *content = nullptr;
};

NavigationPage::NavigationPage(NavigationPageState *state, hostapi::WindowFrame *window, QWidget *parent)
    : RouteFrame(parent)
    , d(std::make_unique<Parts>(state)) {
    setObjectName(u"navigationPage"_s);
    state->setParent(this);

    d->moveArea = new WindowMoveArea(window, this);
    d->pane = new NavigationPane(d->entries, this);
    auto *contentArea = new QWidget(this);
    contentArea->setObjectName(u"navigationContent"_s);
    d->content = new QStackedLayout(contentArea);
    d->content->setContentsMargins(0, 0, 0, 0);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(d->pane);
    body->addWidget(contentArea, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->moveArea);
    layout->addLayout(body, 1);

    connect(d->pane, &NavigationPane::entryChosen, this, &NavigationPage::chooseEntry);
    connect(d->pane, &NavigationPane::profileMenuRequested, this, &NavigationPage::openProfileMenu);

    // Connected before start(), so a profile change reported during the start is not missed.
    connect(state, &NavigationPageState::profileChanged, this, &NavigationPage::showProfile);
    state->start();
}

// The destructor is defined here because the unique_ptr can delete Parts only where that type is
// complete.
NavigationPage::~NavigationPage() = default;

void NavigationPage::showProfile() {
    d->pane->footer()->setProfile(d->state->profile());
    // Without a picture the footer is left as it is, rather than being given an empty image.
    if (const QImage avatar = d->state->avatar(); !avatar.isNull())
        d->pane->footer()->setAvatar(avatar);
    emit profileChanged();
}

void NavigationPage::showPage(QWidget *page, const RouteLocation &location) {
    // A page that is shown again is already in the stack and must not be added twice.
    if (d->content->indexOf(page) < 0)
        d->content->addWidget(page);
    d->content->setCurrentWidget(page);
    d->child = page;
    // follow() only moves the highlight and never requests a route, so showing a page does not set
    // off another navigation.
    d->shown = location;
    d->entries.follow(location);
}

void NavigationPage::chooseEntry(int index) {
    // An empty answer means the target is already on screen; the highlight may have moved all the
    // same.
    const std::optional<NavigationRequest> request = d->entries.choose(index, d->shown);
    if (!request)
        return;
    // Routes are named by their path without the leading "/".
    const QString name = request->target.path.mid(1);
    if (request->action == NavigationEntry::Action::Push)
        d->state->events().pushRoute(name, request->target.query);
    else
        d->state->events().openRoute(name, request->target.query);
}

QMenu *NavigationPage::openProfileMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(u"profileMenu"_s);
    // The menu deletes itself on closing. popup() returns at once, so the returned pointer is
    // valid just until then.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        u"QMenu::item { height: %1px; padding: 0px 36px 0px 16px; }"_s.arg(profileMenuRowHeight));
    QAction *update = menu->addAction(u"检测更新"_s);
    update->setObjectName(u"checkForUpdate"_s);
    QAction *logout = menu->addAction(u"退出登录"_s);
    logout->setObjectName(u"signOut"_s);

    // The update check reports over the window, which outlives this frame.
    connect(update, &QAction::triggered, this, [this] { d->state->services().checkForUpdate(window()); });
    connect(logout, &QAction::triggered, this, [this] { signOutFromMenu(); });

    QWidget *top = window();
    // The menu has not been shown yet, so its size hint stands in for its size. The position is
    // worked out inside the window and then mapped to the screen.
    const QPoint inWindow = profileMenuPosition(top->size(), menu->sizeHint());
    menu->popup(top->mapToGlobal(inWindow));
    return menu;
}

// Keeps the menu inside the window, and the top margin wins when it is too tall. A 1200 × 800
// window and a 160 × 90 menu give x = 200 and y = min(760, 702) = 702. In a 300 × 90 window the
// same menu gets x = 132, and y = -8 is raised to 8.
QPoint NavigationPage::profileMenuPosition(const QSize &windowSize, const QSize &menuSize) {
    constexpr int margin = 8;
    const int x = qMin(200, qMax(0, windowSize.width() - menuSize.width() - margin));
    int y = windowSize.height() - 40;
    y = qMin(y, windowSize.height() - menuSize.height() - margin);
    return {x, qMax(margin, y)};
}

// `d` is read before the coroutine first suspends; code added after the co_await could not rely on
// it.
QCoro::Task<void> NavigationPage::signOutFromMenu() {
    // The frame is disposed of on the way to the sign-in page; nothing below touches it.
    co_await signOut(d->state->services());
}

QWidget *NavigationPage::child() const {
    return d->child;
}

NavigationEntries &NavigationPage::entries() const {
    return d->entries;
}

NavigationPane *NavigationPage::pane() const {
    return d->pane;
}

WindowMoveArea *NavigationPage::moveArea() const {
    return d->moveArea;
}

// Asks the state each time, so the frame has no copy of its own that could become outdated.
std::optional<ProfileSummary> NavigationPage::profile() const {
    return d->state->profile();
}
