#include "pages/orderPages/manageOrderPage.h"

#include "controls/cardGrid.h"
#include "controls/dialogs/customSnackbar.h"
#include "controls/theme.h"
#include "pages/orderPages/manageOrderGridModel.h"
#include "pages/orderPages/orderCardDelegate.h"
#include "pages/orderPages/orderCardTexts.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "pages/orderPages/orderPageIcons.h"
#include "provider/manageOrderPageState.h"
#include "provider/networkImages.h"
#include "services/constantData/constantUserId.h"
#include "services/getInfo/getOrderListServe.h"
#include "services/route/simpleRouteService.h"

#include "imagecache/networkImageCache.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using Filter = ManageOrderPageState::CleanupFilter;

const QString kHeaderStyle = uR"(
QLineEdit#searchBox {
    background: rgba(255, 255, 255, 0.07);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 20px;
    padding: 0 8px 0 16px;
    font-size: 10pt;
}
QLineEdit#searchBox:focus { border-color: #7E91FA; }
QToolButton[orderHeader="true"] {
    background: transparent;
    border: none;
    border-radius: 8px;
    padding: 0 10px;
    color: #F2F2F5;
    min-height: 36px;
}
QToolButton[orderHeader="true"]:hover { background: rgba(255, 255, 255, 0.08); }
QToolButton[orderHeader="true"]:pressed { background: rgba(255, 255, 255, 0.04); }
QToolButton[orderHeader="true"]::menu-indicator { image: none; width: 0; }
QLabel#emptyLabel { color: #A8A8B3; font-size: 11pt; }
QListView#orderGrid { background: transparent; border: none; }
)"_s;

// The sort-direction menu's items are 44 pixels high.
const QString kTallMenuStyle = u"QMenu::item { min-height: 32px; padding: 6px 28px 6px 20px; }"_s;

} // namespace

ManageOrderPage::ManageOrderPage(const QList<int> &statusCodes, AppEvents &events, QWidget *parent)
    : ManageOrderPage(statusCodes, std::make_unique<GetOrderListServe>(), nullptr, NetworkImages::shared(),
                      events, parent) {}

ManageOrderPage::ManageOrderPage(const QList<int> &statusCodes, OrderListSource &source,
                                 NetworkImageCache &images, AppEvents &events, QWidget *parent)
    : ManageOrderPage(statusCodes, nullptr, &source, images, events, parent) {}

ManageOrderPage::ManageOrderPage(const QList<int> &statusCodes, std::unique_ptr<OrderListSource> ownedSource,
                                 OrderListSource *source, NetworkImageCache &images, AppEvents &events,
                                 QWidget *parent)
    : QWidget(parent)
    , m_ownedSource(std::move(ownedSource))
    , m_images(images)
    , m_events(events)
    , m_state(new ManageOrderPageState(
          source ? *source : *m_ownedSource, [] { return ConstantUserId::currentUserId(); }, this)) {
    setObjectName(u"manageOrderPage"_s);
    setStyleSheet(kHeaderStyle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    buildGrid();
    m_empty = new QLabel(u"暂无数据"_s, this);
    m_empty->setObjectName(u"emptyLabel"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body = new QStackedLayout;
    m_body->addWidget(m_empty);
    m_body->addWidget(m_grid);
    layout->addLayout(m_body, 1);
    m_details = new OrderDetailsPanel(this);

    connect(m_state, &ManageOrderPageState::queryChanged, this, &ManageOrderPage::updateHeader);
    connect(m_state, &ManageOrderPageState::ordersReset, this, &ManageOrderPage::updateBody);
    connect(m_state, &ManageOrderPageState::ordersAppended, this, &ManageOrderPage::updateBody);
    updateHeader();
    updateBody();

    // On creation: listen to the scroll position and load the first page.
    auto task = m_state->showStatusGroup(statusCodes);
    Q_UNUSED(task);
}

ManageOrderPage::~ManageOrderPage() = default;

QWidget *ManageOrderPage::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(6);
    const QColor iconColour = QColor::fromRgba(Theme::text);
    const QColor secondary = QColor::fromRgba(Theme::secondaryText);

    m_search = new QLineEdit(header);
    m_search->setObjectName(u"searchBox"_s);
    m_search->setFixedSize(400, 40);
    m_search->setPlaceholderText(u"搜索订单买家/卖家/主题/地址"_s);
    m_search->setClearButtonEnabled(false);
    // The page opens on its orders, not on a blinking cursor.
    m_search->setFocusPolicy(Qt::ClickFocus);
    QAction *searchAction =
        m_search->addAction(OrderPageIcons::search(secondary), QLineEdit::TrailingPosition);
    searchAction->setObjectName(u"searchAction"_s);
    searchAction->setToolTip(u"搜索"_s);
    auto submit = [this] {
        auto task = m_state->submitSearch();
        Q_UNUSED(task);
    };
    connect(searchAction, &QAction::triggered, this, submit);
    connect(m_search, &QLineEdit::returnPressed, this, submit);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setSearchText(text); });
    row->addWidget(m_search);
    row->addStretch(1);

    auto headerButton = [header](const QString &name) {
        auto *button = new QToolButton(header);
        button->setObjectName(name);
        button->setProperty("orderHeader", true);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(18, 18));
        return button;
    };
    m_sortDirection = headerButton(u"sortDirectionButton"_s);
    m_sortDirection->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_sortDirection->setMenu(buildSortDirectionMenu());
    row->addWidget(m_sortDirection);

    m_sortField = headerButton(u"sortFieldButton"_s);
    m_sortField->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_sortField->setMenu(buildSortFieldMenu());
    row->addWidget(m_sortField);

    m_cleanup = headerButton(u"cleanupButton"_s);
    m_cleanup->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cleanup->setIcon(OrderPageIcons::cleanupFilter(iconColour));
    m_cleanup->setIconSize(QSize(16, 16));
    m_cleanup->setMenu(buildCleanupMenu());
    row->addWidget(m_cleanup);
    return header;
}

QMenu *ManageOrderPage::buildSortDirectionMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sortDirectionMenu"_s);
    menu->setStyleSheet(kTallMenuStyle);
    m_sortTypeActions = new QActionGroup(menu);
    CardGrid::addChoice(menu, m_sortTypeActions, u"升序"_s, u"asc"_s);
    CardGrid::addChoice(menu, m_sortTypeActions, u"降序"_s, u"desc"_s);
    connect(m_sortTypeActions, &QActionGroup::triggered, this, [this](QAction *action) {
        auto task = m_state->chooseSortType(action->data().toString());
        Q_UNUSED(task);
    });
    return menu;
}

QMenu *ManageOrderPage::buildSortFieldMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sortFieldMenu"_s);
    m_sortFieldActions = new QActionGroup(menu);
    CardGrid::addChoice(menu, m_sortFieldActions, u"修改时间"_s, u"updatetime"_s);
    CardGrid::addChoice(menu, m_sortFieldActions, u"拍摄时间"_s, u"begin_time"_s);
    CardGrid::addChoice(menu, m_sortFieldActions, u"订单总价"_s, u"total_price"_s);
    menu->addSeparator();
    connect(m_sortFieldActions, &QActionGroup::triggered, this, [this](QAction *action) {
        auto task = m_state->chooseSortField(action->data().toString());
        Q_UNUSED(task);
    });
    return menu;
}

QMenu *ManageOrderPage::buildCleanupMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(u"cleanupMenu"_s);
    m_cleanupActions = new QActionGroup(menu);
    for (Filter filter : {Filter::All, Filter::NotCleared, Filter::Clearing, Filter::Cleared})
        CardGrid::addChoice(menu, m_cleanupActions, ManageOrderPageState::cleanupLabel(filter), int(filter));
    connect(m_cleanupActions, &QActionGroup::triggered, this, [this](QAction *action) {
        auto task = m_state->chooseCleanupFilter(Filter(action->data().toInt()));
        Q_UNUSED(task);
    });
    return menu;
}

void ManageOrderPage::buildGrid() {
    m_grid = new QListView(this);
    m_grid->setObjectName(u"orderGrid"_s);
    CardGrid::setUp(m_grid);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_model = new ManageOrderGridModel(*m_state, this);
    m_delegate = new OrderCardDelegate(m_images, this);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    m_grid->viewport()->installEventFilter(this);

    connect(m_grid, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_longPressFired)
            return;
        openOrder(index.row());
    });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_grid->indexAt(pos);
        if (index.isValid())
            showDetails(index.row(), m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        auto task = m_state->onScrolled(value, m_grid->verticalScrollBar()->maximum());
        Q_UNUSED(task);
    });
    // Pictures arrive one by one: repaint what is visible (updates coalesce into one paint).
    connect(&m_images, &NetworkImageCache::imageReady, m_grid->viewport(), qOverload<>(&QWidget::update));
    connect(&m_images, &NetworkImageCache::imageFailed, m_grid->viewport(), qOverload<>(&QWidget::update));

    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(longPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        const QModelIndex index = m_grid->indexAt(m_pressPos);
        if (!index.isValid())
            return;
        m_longPressFired = true;
        showDetails(index.row(), m_grid->viewport()->mapToGlobal(m_pressPos));
    });
}

bool ManageOrderPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            relayoutGrid();
            break;
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_longPressFired = false;
                m_pressPos = mouse->position().toPoint();
                m_longPress->start();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (m_longPress->isActive() && (mouse->position().toPoint() - m_pressPos).manhattanLength() >
                                               QApplication::startDragDistance())
                m_longPress->stop();
            break;
        }
        case QEvent::MouseButtonRelease:
            m_longPress->stop();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ManageOrderPage::relayoutGrid() {
    if (const std::optional<QSize> card = CardGrid::relayout(m_grid))
        m_delegate->setCardSize(*card);
}

void ManageOrderPage::updateHeader() {
    const QColor iconColour = QColor::fromRgba(Theme::text);
    const bool ascending = m_state->sortType() == u"asc"_s;
    m_sortDirection->setIcon(ascending ? OrderPageIcons::sortAscending(iconColour)
                                       : OrderPageIcons::sortDescending(iconColour));
    m_sortDirection->setToolTip(ascending ? u"升序"_s : u"降序"_s);
    CardGrid::check(m_sortTypeActions, m_state->sortType());
    m_sortField->setText(m_state->sortLabel());
    CardGrid::check(m_sortFieldActions, m_state->sortField());
    const Filter filter = m_state->cleanupFilter();
    m_cleanup->setText(ManageOrderPageState::cleanupLabel(filter));
    CardGrid::check(m_cleanupActions, int(filter));
    if (m_search->text() != m_state->searchText()) {
        const QSignalBlocker blocker(m_search);
        m_search->setText(m_state->searchText());
    }
}

void ManageOrderPage::updateBody() {
    m_body->setCurrentWidget(m_state->orders().isEmpty() ? static_cast<QWidget *>(m_empty) : m_grid);
}

void ManageOrderPage::showStatusGroup(const QList<int> &statusCodes) {
    auto task = m_state->showStatusGroup(statusCodes);
    Q_UNUSED(task);
}

void ManageOrderPage::openOrder(int row) {
    const ManageOrderData *order = m_model->order(row);
    if (!order)
        return;
    if (!order->hasPictureWorkspace()) {
        customSnackbar::showErrorToast(this, u"该类订单无需传图"_s);
        return;
    }
    SimpleRouteService(m_events).routeToManageImagePage(order->isBuyer(m_state->currentUserId()), order->id);
}

void ManageOrderPage::showDetails(int row, const QPoint &globalPos) {
    if (const ManageOrderData *order = m_model->order(row))
        m_details->showDetails(OrderCardTexts::details(*order), globalPos);
}
