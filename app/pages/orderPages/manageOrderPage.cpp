/*
 * Builds the order list page and wires it to ManageOrderPageState. Input from the search box, the
 * sort menus, the clean-up menu and scrolling goes to the state, mostly as a task started with
 * runFor. The header is written back from the state when queryChanged arrives, while the grid gets
 * its orders through ManageOrderGridModel. A row chosen in the grid is looked up in that model and
 * leads to a route sent through AppEvents, an error toast or the details panel.
 */
#include "pages/orderPages/manageOrderPage.h"

#include "controls/cardGrid.h"
#include "controls/cardListBody.h"
#include "controls/dialogs/customSnackbar.h"
#include "controls/icons/icons.h"
#include "controls/itemLongPress.h"
#include "controls/listPageHeader.h"
#include "controls/listSearchBox.h"
#include "controls/sortMenus.h"
#include "controls/theme.h"
#include "pages/orderPages/orderCardDelegate.h"
#include "pages/orderPages/orderCardTexts.h"
#include "pages/orderPages/orderDetailsPanel.h"
#include "provider/order/manageOrderGridModel.h"
#include "provider/order/manageOrderPageState.h"
#include "services/route/simpleRouteService.h"

#include "imagecache/networkImageCache.h"
#include "utils/taskUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using Filter = ManageOrderPageState::CleanupFilter;

// The rules match the dynamic property listHeader, so buttons without it keep their own look. The
// last rule removes the arrow Qt draws on buttons that carry a menu.
const QString kHeaderStyle = uR"(
QToolButton[listHeader="true"] {
    background: transparent;
    border: none;
    border-radius: 8px;
    padding: 0 10px;
    color: #F2F2F5;
    min-height: 36px;
}
QToolButton[listHeader="true"]:hover { background: rgba(255, 255, 255, 0.08); }
QToolButton[listHeader="true"]:pressed { background: rgba(255, 255, 255, 0.04); }
QToolButton[listHeader="true"]::menu-indicator { image: none; width: 0; }
)"_s;

} // namespace

// The order of the steps matters: buildHeader creates the widgets updateHeader writes to,
// buildBody creates m_body before it goes into the layout, and queryChanged is connected before
// the first showStatusGroup, so a query change made by that load reaches the header.
ManageOrderPage::ManageOrderPage(ManageOrderPageState *state, const QList<int> &statusCodes,
                                 NetworkImageCache &images, AppEvents &events, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
    , m_events(events)
    , m_state(state) {
    // From here on the state is a child of the page and is deleted with it, so it must come from
    // new and the caller must not delete it.
    m_state->setParent(this);
    setObjectName(u"manageOrderPage"_s);
    setStyleSheet(kHeaderStyle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 0);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    buildBody();
    layout->addWidget(m_body, 1);
    m_details = new OrderDetailsPanel(this);
    connect(m_details, &OrderDetailsPanel::scriptRequested, this,
            [this](qint64 orderId) { SimpleRouteService(m_events).routeToEditScriptPage(orderId); });

    connect(m_state, &ManageOrderPageState::queryChanged, this, &ManageOrderPage::updateHeader);
    // Called once by hand, since nothing has emitted queryChanged yet and the clean-up button has
    // no text until this runs.
    updateHeader();

    // On creation: listen to the scroll position and load the first page.
    runFor(this, m_state->showStatusGroup(statusCodes));
}

ManageOrderPage::~ManageOrderPage() = default;

QWidget *ManageOrderPage::buildHeader() {
    auto *header = new ListPageHeader(u"搜索订单买家/卖家/主题/地址"_s, this);
    m_search = header->searchBox();
    connect(m_search, &ListSearchBox::submitted, this, [this] { runFor(this, m_state->submitSearch()); });
    // Typing passes the text to the state without starting a task. submitSearch takes no text, so
    // the state must already hold it when the box is submitted.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_state->setSearchText(text); });

    // The header's menus drop down from their buttons.
    auto addButton = [header](const QString &name, QMenu *menu) {
        QToolButton *button = header->addButton(name);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        return button;
    };
    m_sort = new SortMenus([header](const QString &name) { return header->addButton(name); },
                           {{u"updatetime"_s, u"修改时间"_s},
                            {u"begin_time"_s, u"拍摄时间"_s},
                            {u"total_price"_s, u"订单总价"_s}},
                           {SortMenus::Placement::BelowButton, true}, this);
    connect(m_sort, &SortMenus::sortTypeChosen, this,
            [this](const QString &sortType) { runFor(this, m_state->chooseSortType(sortType)); });
    connect(m_sort, &SortMenus::sortFieldChosen, this,
            [this](const QString &sortField) { runFor(this, m_state->chooseSortField(sortField)); });
    m_cleanup = addButton(u"cleanupButton"_s, buildCleanupMenu());
    m_cleanup->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cleanup->setIcon(Icons::icon(Icon::Funnel, QColor::fromRgba(Theme::text)));
    m_cleanup->setIconSize(QSize(16, 16));
    return header;
}

QMenu *ManageOrderPage::buildCleanupMenu() {
    auto *menu = new QMenu(this);
    menu->setObjectName(u"cleanupMenu"_s);
    m_cleanupActions = new QActionGroup(menu);
    // The filter travels as an int in the action's data: it is stored here, cast back to Filter
    // when the action is triggered, and used by updateHeader to find the action to check.
    for (Filter filter : {Filter::All, Filter::NotCleared, Filter::Clearing, Filter::Cleared})
        CardGrid::addChoice(menu, m_cleanupActions, ManageOrderPageState::cleanupLabel(filter), int(filter));
    // QActionGroup emits triggered when an action is activated, not when code sets its check mark,
    // so updateHeader can move the mark without choosing the filter again.
    connect(m_cleanupActions, &QActionGroup::triggered, this, [this](QAction *action) {
        runFor(this, m_state->chooseCleanupFilter(Filter(action->data().toInt())));
    });
    return menu;
}

void ManageOrderPage::buildBody() {
    m_model = new ManageOrderGridModel(*m_state, this);
    m_delegate = new OrderCardDelegate(m_images, this);
    m_body = new CardListBody(u"orderGrid"_s, m_model, m_delegate, m_images, this);
    // With the bar always present the viewport keeps its width when rows come or go, so the card
    // size that depends on that width does not jump.
    grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // A press that already counted as long must not open the order as well when it ends as a
    // click. m_longPress is created further down, which works because the lambda reads it only at
    // click time.
    connect(m_body, &CardListBody::cardClicked, this, [this](int row) {
        if (!m_longPress->fired())
            openOrder(row);
    });
    connect(m_body, &CardListBody::cardContextRequested, this, &ManageOrderPage::showDetails);
    connect(m_body, &CardListBody::scrolled, this, [this](int offset, int maximumExtent) {
        runFor(this, m_state->onScrolled(offset, maximumExtent));
    });
    // The delegate paints and reports its size hint from the size it was last given, so it has to
    // follow each change of the body's card size.
    connect(m_body, &CardListBody::cardSizeChanged, this,
            [this](QSize size) { m_delegate->setCardSize(size); });

    m_longPress = new ItemLongPress(grid(), longPressMs);
    connect(m_longPress, &ItemLongPress::longPressed, this,
            [this](const QModelIndex &index, const QPoint &position) {
                // The position is relative to the viewport, while showDetails expects screen
                // coordinates.
                showDetails(index.row(), grid()->viewport()->mapToGlobal(position));
            });
}

// Needs m_body, so it can be called only after buildBody has created it.
QListView *ManageOrderPage::grid() const {
    return m_body->grid();
}

// Reads the whole query back from the state instead of tracking single changes, so a reset made by
// the state shows up in the sort menus, the filter and the search box alike.
void ManageOrderPage::updateHeader() {
    m_sort->show(m_state->sortType(), m_state->sortField(), m_state->sortLabel());
    const Filter filter = m_state->cleanupFilter();
    m_cleanup->setText(ManageOrderPageState::cleanupLabel(filter));
    CardGrid::check(m_cleanupActions, int(filter));
    m_search->showText(m_state->searchText());
}

void ManageOrderPage::showStatusGroup(const QList<int> &statusCodes) {
    runFor(this, m_state->showStatusGroup(statusCodes));
}

// A row without an order is ignored. An order without a picture workspace gets a toast and no
// navigation.
void ManageOrderPage::openOrder(int row) {
    const ManageOrderData *order = m_model->order(row);
    if (!order)
        return;
    if (!order->hasPictureWorkspace()) {
        customSnackbar::showErrorToast(this, u"该类订单无需传图"_s);
        return;
    }
    // The first argument tells the route whether the current user is the buyer of this order.
    SimpleRouteService(m_events).routeToManageImagePage(order->isBuyer(m_state->currentUserId()), order->id);
}

// The order id also serves as the panel's script id, so the script button appears for any id other
// than 0.
void ManageOrderPage::showDetails(int row, const QPoint &globalPos) {
    if (const ManageOrderData *order = m_model->order(row))
        m_details->showDetails(OrderCardTexts::details(*order), globalPos, order->id);
}
