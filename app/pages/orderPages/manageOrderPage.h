#pragma once

#include <QList>
#include <QWidget>

class AppEvents;
class CardListBody;
class ItemLongPress;
class ListSearchBox;
class ManageOrderGridModel;
class ManageOrderPageState;
class NetworkImageCache;
class OrderCardDelegate;
class OrderDetailsPanel;
class SortMenus;
class QActionGroup;
class QListView;
class QMenu;
class QToolButton;

// The signed-in user's orders of one status group as a grid of cards, with search, sort and the
// clean-up filter. A click opens the order's picture workspace; a right click or a long press
// shows its details. The logic lives in ManageOrderPageState; this class only shows it.
class ManageOrderPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    // The page shows `state` (and takes it over) for the route's status codes
    // (OrderStatusGroups::parse of its "status" value), with pictures from `images`. A card opens
    // its order through `events`; both must outlive the page. The composition builds it
    // (createManageOrderPage).
    ManageOrderPage(ManageOrderPageState *state, const QList<int> &statusCodes, NetworkImageCache &images,
                    AppEvents &events, QWidget *parent = nullptr);
    ~ManageOrderPage() override;

    // The navigation frame shows the page again: a different group resets sort, filter and
    // search and reloads; the same group changes nothing.
    void showStatusGroup(const QList<int> &statusCodes);

    ManageOrderPageState &state() const { return *m_state; }
    QListView *grid() const;
    OrderDetailsPanel *detailsPanel() const { return m_details; }

    // What a click on the card of `row` does.
    void openOrder(int row);
    // What a right click or long press on the card of `row` does.
    void showDetails(int row, const QPoint &globalPos);

private:
    QWidget *buildHeader();
    QMenu *buildCleanupMenu();
    void buildBody();
    void updateHeader();

    NetworkImageCache &m_images;
    AppEvents &m_events;
    ManageOrderPageState *m_state;
    ManageOrderGridModel *m_model = nullptr;
    OrderCardDelegate *m_delegate = nullptr;

    ListSearchBox *m_search = nullptr;
    SortMenus *m_sort = nullptr;
    QToolButton *m_cleanup = nullptr;
    QActionGroup *m_cleanupActions = nullptr;
    CardListBody *m_body = nullptr;
    OrderDetailsPanel *m_details = nullptr;

    ItemLongPress *m_longPress = nullptr;
};
