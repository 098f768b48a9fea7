/*
 * Builds the workspace's widgets and connects them to the state object. Clicks, scrolls and menu
 * choices go to the state as calls; its signals come back to showState, which brings titles, tab
 * bodies, icon and buttons up to date. Changes of a tab's rows take a shorter path that swaps the
 * tab's body and schedules a fill. Filling repeats through the event loop: fillCurrentView asks
 * the state for more rows, and their arrival schedules the next check until the view overflows
 * enough or nothing is left. Thumbnails join in once followToken sees a disk token.
 */
#include "pages/orderPages/manageImagePage.h"

#include "controls/cardGrid.h"
#include "controls/customContextMenuArea.h"
#include "controls/customTabView.h"
#include "controls/icons/icons.h"
#include "controls/myProgressIndicator.h"
#include "controls/pageBackButton.h"
#include "controls/pictureViewerDialog.h"
#include "controls/theme.h"
#include "pages/orderPages/manageImageGridDelegate.h"
#include "pages/orderPages/manageImageListDelegate.h"
#include "provider/common/cloudDiskPictures.h"
#include "provider/workspace/manageImageTabModel.h"
#include "services/baiduDisk/cloudDiskImageSource.h"
#include "utils/clockTimer.h"
#include "utils/taskUtils.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The order matters: tabs are added in this order, and a Tab's number is used as the index into
// both the tab widget and m_views. A new tab needs a matching enumerator value and a larger
// m_views.
constexpr std::array<ManageImagePageState::Tab, 3> kTabs{ManageImagePageState::Tab::Originals,
                                                         ManageImagePageState::Tab::Picked,
                                                         ManageImagePageState::Tab::Refined};

// The selectors depend on object names and on the workspaceTool property set in toolButton;
// renaming either there silently drops the style.
const QString kPageStyle = uR"(
QToolButton#backButton { border: none; }
QToolButton#orderTheme {
    background: transparent; border: none; border-radius: 8px; color: #F2F2F5; padding: 4px 6px;
    font-size: 17px; font-weight: 600;
}
QToolButton#orderTheme:hover { background: rgba(255, 255, 255, 0.08); }
QPushButton[workspaceTool="true"] {
    background: transparent; border: none; border-radius: 6px; padding: 4px 10px; min-height: 24px;
    color: #F2F2F5;
}
QPushButton[workspaceTool="true"]:hover { background: rgba(255, 255, 255, 0.09); }
QPushButton[workspaceTool="true"]:pressed { background: rgba(255, 255, 255, 0.04); }
QPushButton[workspaceTool="true"]::menu-indicator { image: none; width: 0; }
QListView { background: transparent; border: none; }
)"_s;

QPushButton *toolButton(const QString &name, const QString &text, Icon icon, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Set before the button is first shown, because a style sheet does not follow a later change
    // of a dynamic property without a repolish.
    button->setProperty("workspaceTool", true);
    button->setIcon(Icons::icon(icon, QColor::fromRgba(Theme::text)));
    button->setIconSize(QSize(15, 15));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString tabName(ManageImagePageState::Tab tab) {
    switch (tab) {
    case ManageImagePageState::Tab::Originals:
        return u"originals"_s;
    case ManageImagePageState::Tab::Picked:
        return u"picked"_s;
    case ManageImagePageState::Tab::Refined:
        return u"refined"_s;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace

// The order of building counts: the menu must exist before the tab bodies that hand it to their
// menu areas, and m_tabs before the toolbar is attached to it. Signals are connected before load()
// starts, so nothing it reports is missed.
ManageImagePage::ManageImagePage(std::unique_ptr<ManageImagePageState> state, PicturesFactory pictures,
                                 std::function<void()> goBack, std::shared_ptr<void> services,
                                 QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_state(std::move(state))
    , m_picturesFactory(std::move(pictures))
    , m_goBack(std::move(goBack))
    , m_listDelegate(new ManageImageListDelegate(this))
    , m_gridDelegate(new ManageImageGridDelegate(this)) {
    setObjectName(u"manageImagePage"_s);
    setStyleSheet(kPageStyle);
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"pictureMenu"_s);
    m_menu->setFixedWidth(menuWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 16, 0);
    layout->setSpacing(10);
    layout->addWidget(buildHeader());
    m_tabs = new CustomTabView(this);
    m_tabs->setObjectName(u"workspaceTabs"_s);
    for (Tab tab : kTabs)
        m_tabs->addTab(m_state->tabTitle(tab), buildTabBody(tab));
    buildToolbar();
    layout->addWidget(m_tabs, 1);

    for (ManageImageDelegate *delegate : {static_cast<ManageImageDelegate *>(m_listDelegate),
                                          static_cast<ManageImageDelegate *>(m_gridDelegate)}) {
        connect(delegate, &ManageImageDelegate::checkboxClicked, this, [this](const QModelIndex &index) {
            const auto *model = qobject_cast<const ManageImageTabModel *>(index.model());
            // The picture is looked up at the moment of the click; a row the model no longer has
            // gives null and the click does nothing.
            if (const BaiduImageFile *picture = model ? model->picture(index.row()) : nullptr)
                m_state->setSelected(*picture, !m_state->isSelected(*picture));
        });
        connect(delegate, &ManageImageDelegate::pictureClicked, this, [this](const QModelIndex &index) {
            if (const auto *model = qobject_cast<const ManageImageTabModel *>(index.model()))
                showFullScreenPic(model->tab(), index.row());
        });
    }
    connect(m_tabs, &CustomTabView::tabSelected, this,
            [this](int index) { m_state->setCurrentTab(Tab(index)); });
    connect(m_state.get(), &ManageImagePageState::orderChanged, this, &ManageImagePage::showState);
    connect(m_state.get(), &ManageImagePageState::stateChanged, this, &ManageImagePage::showState);
    // A tab that gains its first rows or loses its last shows its views or its empty text.
    for (Tab tab : kTabs) {
        const PagedList &rows = m_state->tabList(tab);
        // One handler for inserts, removals and resets, with the tab captured by value since the
        // connection outlives the loop.
        const auto follow = [this, tab] {
            showTabBody(tab);
            scheduleFill();
        };
        connect(&rows, &PagedList::rowsInserted, this, follow);
        connect(&rows, &PagedList::rowsRemoved, this, follow);
        connect(&rows, &PagedList::rowsReset, this, follow);
    }
    // A release the guard dropped is tried again once the guard has passed.
    m_fillRetry = new ClockTimer(this);
    m_fillRetry->setSingleShot(true);
    connect(m_fillRetry, &ClockTimer::timeout, this, &ManageImagePage::fillCurrentView);
    // Transfers in progress change what rows and cards show: the current views are drawn again.
    connect(m_state.get(), &ManageImagePageState::transfersChanged, this, [this] {
        for (Tab tab : kTabs)
            currentView(tab)->viewport()->update();
    });
    // Shows the state as it is before loading, so titles and empty texts are there from the start.
    showState();

    runFor(this, m_state->load());
}

// Members such as m_state and m_pictures are destroyed right after this body, but child widgets
// only later, in QWidget's destructor. Without detaching the models, the views would outlive the
// state their models refer to.
ManageImagePage::~ManageImagePage() {
    // The views and their delegates go before the pictures they paint.
    delete m_viewer;
    for (TabViews &tab : m_views) {
        tab.list->setModel(nullptr);
        tab.grid->setModel(nullptr);
    }
}

QWidget *ManageImagePage::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    QToolButton *back = makePageBackButton(header);
    m_theme = new QToolButton(header);
    m_theme->setObjectName(u"orderTheme"_s);
    m_theme->setCursor(Qt::PointingHandCursor);
    for (QToolButton *button : {back, m_theme})
        connect(button, &QToolButton::clicked, this, [this] {
            // An empty callback is allowed; calling an empty std::function would throw.
            if (m_goBack)
                m_goBack();
        });
    auto *script = new QPushButton(u"拍摄脚本"_s, header);
    script->setObjectName(u"scriptEntryButton"_s);
    script->setCursor(Qt::PointingHandCursor);
    connect(script, &QPushButton::clicked, this, [this] { m_state->openScript(); });
    row->addWidget(back);
    row->addWidget(m_theme);
    row->addStretch();
    row->addWidget(script);
    return header;
}

// Needs the tab's model to be set already, which buildTabBody does first. The view is created
// without a parent and then passed to its menu area.
QListView *ManageImagePage::buildView(Tab tab, bool grid) {
    auto *view = new QListView;
    view->setObjectName(tabName(tab) + (grid ? u"Grid"_s : u"List"_s));
    if (grid) {
        CardGrid::setUp(view);
        // Follows setUp so that it has the last word: the gap between cards is already part of the
        // grid step.
        view->setSpacing(0);
        view->setItemDelegate(m_gridDelegate);
        view->viewport()->installEventFilter(this);
    } else {
        view->viewport()->installEventFilter(this);
        // Every row has the delegate's fixed height, so the view can measure one row instead of
        // asking for each.
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Makes the scroll bar count in pixels. In the per-item mode the offsets handed to
        // onScrolled would be row numbers.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        // Mouse moves without a pressed button are needed for the hover background the list
        // delegate paints.
        view->setMouseTracking(true);
        view->viewport()->setAttribute(Qt::WA_Hover);
        view->setItemDelegate(m_listDelegate);
    }
    // Right clicks come to the menu area around the view.
    view->setContextMenuPolicy(Qt::DefaultContextMenu);
    view->setModel(views(tab).model);
    // List and grid of a tab share one model, so the hidden one's scroll bar can move as well; its
    // offsets must not reach the state.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, tab, view](int offset) {
        if (currentView(tab) == view)
            m_state->onScrolled(tab, offset, view->verticalScrollBar()->maximum());
    });
    return view;
}

QWidget *ManageImagePage::buildTabBody(Tab tab) {
    TabViews &tabViews = views(tab);
    tabViews.model = new ManageImageTabModel(*m_state, tab, this);
    auto *body = new QWidget;
    tabViews.stack = new QStackedLayout(body);
    tabViews.stack->setContentsMargins(0, 8, 0, 0);
    tabViews.list = buildView(tab, false);
    tabViews.grid = buildView(tab, true);
    tabViews.empty = new MyProgressIndicator(body);
    // The order fixes the stack's indexes: list 0, grid 1, and the empty indicator added after
    // them. showTabBody selects by these numbers.
    for (QListView *view : {tabViews.list, tabViews.grid}) {
        auto *area = new CustomContextMenuArea(view, m_menu, body);
        connect(area, &CustomContextMenuArea::menuRequested, this,
                [this, tab, view](const QPoint &globalPos) {
                    // indexAt expects viewport coordinates. A click beside the pictures gives an
                    // invalid index, passed on as -1, which leaves the menu empty.
                    const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(globalPos));
                    fillMenu(tab, index.isValid() ? index.row() : -1);
                });
        tabViews.stack->addWidget(area);
    }
    tabViews.stack->addWidget(tabViews.empty);
    return body;
}

// One toolbar serves the three tabs; showTab hides the buttons that do not apply to the current
// one.
void ManageImagePage::buildToolbar() {
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_viewSwitch = toolButton(u"viewSwitch"_s, u"视图"_s, Icon::List, bar);
    m_selectAll = toolButton(u"selectAllButton"_s, m_state->selectionControlText(), Icon::ListChecks, bar);
    m_upload = toolButton(u"uploadButton"_s, u"上传"_s, Icon::Upload, bar);
    m_download = toolButton(u"downloadButton"_s, u"下载"_s, Icon::Download, bar);
    m_copyNames = toolButton(u"copyNamesButton"_s, u"复制文件名"_s, Icon::Copy, bar);
    for (QPushButton *button : {m_viewSwitch, m_selectAll, m_upload, m_download, m_copyNames})
        row->addWidget(button);
    m_tabs->addTrailingWidget(bar);

    connect(m_viewSwitch, &QPushButton::clicked, this, [this] { m_state->toggleGridView(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_state->toggleAllSelected(); });
    connect(m_copyNames, &QPushButton::clicked, this, [this] { m_state->copyFileNames(); });
    connect(m_upload, &QPushButton::clicked, this, [this] {
        // The tab is read at the click, not when connecting, because the same button uploads
        // refined pictures on one tab and originals otherwise.
        runFor(this, m_state->currentTab() == Tab::Refined ? m_state->uploadRefinedPic()
                                                           : m_state->uploadOriginals());
    });

    m_downloadMenu = new QMenu(this);
    m_downloadMenu->setObjectName(u"downloadMenu"_s);
    m_downloadMenu->setFixedWidth(menuWidth / 2 + 20);
    // fullResolution is captured by value, as the connection lives on after addChoice has
    // returned.
    const auto addChoice = [this](const QString &text, bool fullResolution) {
        connect(m_downloadMenu->addAction(text), &QAction::triggered, this,
                [this, fullResolution] { runFor(this, m_state->downloadSelection(fullResolution)); });
    };
    addChoice(u"下载样图"_s, false);
    addChoice(u"下载原图"_s, true);
    connect(m_download, &QPushButton::clicked, this, &ManageImagePage::openDownloadMenu);
}

void ManageImagePage::openDownloadMenu() {
    m_downloadMenu->popup(m_download->mapToGlobal(QPoint(0, m_download->height())));
}

QListView *ManageImagePage::listView(Tab tab) const {
    return views(tab).list;
}

QListView *ManageImagePage::gridView(Tab tab) const {
    return views(tab).grid;
}

QListView *ManageImagePage::currentView(Tab tab) const {
    return m_state->isGridView() ? views(tab).grid : views(tab).list;
}

MyProgressIndicator *ManageImagePage::emptyIndicator(Tab tab) const {
    return views(tab).empty;
}

// Watches the viewports of the lists and grids. A resized grid gets new cell sizes first, then
// either kind schedules a fill; the event is passed on so that the view still handles it.
bool ManageImagePage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        for (const TabViews &tab : m_views)
            if (watched == tab.grid->viewport())
                relayoutGrid(tab.grid);
        // A taller window may leave the pictures short of its bottom.
        scheduleFill();
    }
    return QWidget::eventFilter(watched, event);
}

void ManageImagePage::relayoutGrid(QListView *grid) {
    // The view wraps its rows within its width less a scroll bar, shown or not.
    const int barWidth =
        grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->verticalScrollBar());
    const QSize step = ManageImageGridDelegate::gridSize(grid->maximumViewportSize().width() - barWidth);
    // Setting a grid size lays the view out again, so an unchanged step ends here.
    if (step == grid->gridSize())
        return;
    m_gridDelegate->setGridSize(step);
    grid->setGridSize(step);
    // A quarter of a card per scroll step: 50 pixels for cells 200 high.
    grid->verticalScrollBar()->setSingleStep(step.height() / 4);
}

// Runs on each showState but creates pictures only for a token not seen last time. An empty token
// keeps the present pictures.
void ManageImagePage::followToken() {
    const QString &token = m_state->diskAccessToken();
    if (token.isEmpty() || token == m_picturesToken || !m_picturesFactory)
        return;
    // Remembered before the factory runs, so a factory that returns null is not asked again for
    // the same token.
    m_picturesToken = token;
    m_pictures = m_picturesFactory(token);
    // The assignment above has destroyed the previous pictures, which the delegates may still
    // point to. Both are switched here, before control returns to the event loop and anything is
    // painted.
    m_listDelegate->setPictures(m_pictures.get());
    m_gridDelegate->setPictures(m_pictures.get());
    if (m_pictures)
        connect(m_pictures.get(), &CloudDiskPictures::rowChanged, this, [this](const QModelIndex &row) {
            for (Tab tab : kTabs) {
                // The index's model tells which tab the row belongs to; only that row's rectangle
                // in the view now in use is repainted.
                if (row.model() != views(tab).model)
                    continue;
                QListView *view = currentView(tab);
                view->viewport()->update(view->visualRect(row));
            }
        });
}

// Can be called at any time and repeatedly, as it derives everything from the state. followToken
// goes first, so the bodies shown afterwards already have their pictures.
void ManageImagePage::showState() {
    followToken();
    m_theme->setText(m_state->theme());
    for (Tab tab : kTabs) {
        m_tabs->setTabTitle(int(tab), m_state->tabTitle(tab));
        showTabBody(tab);
    }
    // A new icon lays the toolbar out again; it changes only with the view.
    const bool grid = m_state->isGridView();
    if (grid != m_switchShowsGrid) {
        m_switchShowsGrid = grid;
        m_viewSwitch->setIcon(
            Icons::icon(grid ? Icon::LayoutGrid : Icon::List, QColor::fromRgba(Theme::text)));
    }
    m_selectAll->setText(m_state->selectionControlText());
    showTab(m_state->currentTab());
    scheduleFill();
}

void ManageImagePage::showTabBody(Tab tab) {
    TabViews &tabViews = views(tab);
    // Loading and having nothing share this widget; tabLoading decides whether it shows progress.
    if (tabViews.model->rowCount() == 0) {
        tabViews.empty->setText(ManageImagePageState::emptyText(tab));
        tabViews.empty->setLoading(m_state->tabLoading(tab));
        tabViews.stack->setCurrentWidget(tabViews.empty);
    } else {
        tabViews.stack->setCurrentIndex(m_state->isGridView() ? 1 : 0);
    }
}

// Calculates the height instead of reading the scroll bar, whose range is out of date until the
// view has laid out new rows. No rows or an empty viewport count as not filled.
bool ManageImagePage::fillsItsViewport(const QListView *view) {
    const int rows = view->model() ? view->model()->rowCount() : 0;
    const QSize viewport = view->viewport()->size();
    if (rows == 0 || viewport.isEmpty())
        return false;
    // Equal rows, or equal cells wrapped into lines: the height they take, as the scroll bar
    // will have it once the view has laid them out.
    const QSize cell =
        view->gridSize().isValid() ? view->gridSize() : QSize(viewport.width(), view->sizeHintForRow(0));
    const int perLine = qMax(1, viewport.width() / qMax(1, cell.width()));
    // Rounds up to whole lines: 10 cards at 3 per line give (10 + 2) / 3 = 4 lines, 800 pixels at
    // a height of 200. The 64-bit product keeps a long list from overflowing.
    const qint64 height = qint64((rows + perLine - 1) / perLine) * cell.height();
    // The overflow must exceed the scroll trigger distance, not merely zero. 14 rows of 44 in a
    // viewport of 600 overflow by just 16.
    return height - viewport.height() > ManageImagePageState::scrollTriggerPx;
}

void ManageImagePage::scheduleFill() {
    // Later, once: a release from inside a change of the rows would change them under it.
    if (m_fillQueued)
        return;
    m_fillQueued = true;
    // With the page as context object, the queued call is dropped if the page is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before filling, so that rows arriving during the call can queue the next
            // round.
            m_fillQueued = false;
            fillCurrentView();
        },
        Qt::QueuedConnection);
}

void ManageImagePage::fillCurrentView() {
    const Tab tab = m_state->currentTab();
    const QListView *view = currentView(tab);
    if (!view->isVisible() || !m_state->tabHasMore(tab) || fillsItsViewport(view))
        return;
    // Comparing the count before and after tells whether the request brought rows at once. If it
    // did, their insertion has already scheduled the next check and no timer is needed.
    const qsizetype before = m_state->tabItems(tab).size();
    m_state->onViewNotFilled(tab);
    // The rows that came call this again; without any the guard held them back.
    if (m_state->tabItems(tab).size() == before && m_state->tabHasMore(tab))
        m_fillRetry->start(ManageImagePageState::releaseGuardMs);
}

void ManageImagePage::showTab(Tab tab) {
    // After a click on a tab the widget is already there; it is moved only when the state changed
    // the tab by itself.
    if (m_tabs->currentIndex() != int(tab))
        m_tabs->setCurrentIndex(int(tab));
    const bool picks = tab == Tab::Picked;
    m_upload->setVisible(!picks);
    m_download->setVisible(!picks);
    m_copyNames->setVisible(picks);
}

void ManageImagePage::fillMenu(Tab tab, int row) {
    // clear() also deletes the actions the menu owns, and their connections with them, so no
    // handler of the previous picture remains.
    m_menu->clear();
    if (row < 0)
        return;
    for (const ManageImagePageState::MenuEntry &entry : m_state->menuEntries(tab, row)) {
        // The action is copied for the lambda, which runs long after the loop's entry is gone.
        const ManageImagePageState::MenuAction action = entry.action;
        connect(m_menu->addAction(entry.text), &QAction::triggered, this,
                [this, tab, row, action] { runFor(this, m_state->triggerMenu(tab, row, action)); });
    }
}

// Used by the viewer, which has no menu area of its own; a picture without entries opens nothing.
void ManageImagePage::openMenu(Tab tab, int row, const QPoint &globalPos) {
    fillMenu(tab, row);
    if (!m_menu->isEmpty())
        m_menu->popup(globalPos);
}

void ManageImagePage::showFullScreenPic(Tab tab, int row) {
    const QList<BaiduImageFile> &items = m_state->tabItems(tab);
    // Without pictures there is no cache for the viewer to read from, so nothing opens until the
    // token is known.
    if (!m_pictures || row < 0 || row >= items.size())
        return;
    QStringList urls;
    // One address per item in the same order, so that row is also the right index into the
    // viewer's list.
    urls.reserve(items.size());
    for (const BaiduImageFile &item : items)
        urls << CloudDiskImageSource::urlFor(item.file).toString();
    // Keeps at most one viewer. If the last one was closed, it deleted itself and the QPointer is
    // null, which makes this delete harmless.
    delete m_viewer;
    m_viewer = new PictureViewerDialog(m_pictures->cache(), urls, row, this);
    m_viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The menu stays the one of the picture the viewer was opened on, as it is turned.
    connect(m_viewer, &PictureViewerDialog::contextMenuRequested, this,
            [this, tab, row](const QPoint &globalPos) { openMenu(tab, row, globalPos); });
    // open() returns at once, unlike exec(), so the page's signals and transfers go on while the
    // viewer is shown.
    m_viewer->open();
}

// Null before the first viewer and again once a closed one has been deleted.
PictureViewerDialog *ManageImagePage::viewer() const {
    return m_viewer.data();
}
