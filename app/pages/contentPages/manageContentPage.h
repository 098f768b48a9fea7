#pragma once

#include <QList>
#include <QWidget>

class AppEvents;
class CardListBody;
class ContentCardDelegate;
class ListSearchBox;
class ManageContentGridModel;
class ManageContentPageState;
class NetworkImageCache;
class OrderDetailsPanel;
class SortMenus;
class QListView;

// The seller's posts of one status group as a grid of cards, with search and sorting. A click
// opens the post in the editor; a right click shows its figures. The logic lives in
// ManageContentPageState; this class only shows it.
class ManageContentPage : public QWidget {
    Q_OBJECT
public:
    // The page shows `state` (and takes it over). `events` opens the editor and must outlive the
    // page; so must `images`. The composition builds it (createManageContentPage).
    ManageContentPage(ManageContentPageState *state, const QList<int> &statusCodes, NetworkImageCache &images,
                      AppEvents &events, QWidget *parent = nullptr);
    ~ManageContentPage() override;

    // Shown again from the navigation frame: default sorting, empty search, from page 1.
    void showStatus(const QList<int> &statusCodes);

    ManageContentPageState &state() const { return *m_state; }
    QListView *grid() const;
    OrderDetailsPanel *contextCard() const { return m_contextCard; }

    // A click on the card of `row`.
    void openPost(int row);
    // A right click on the card of `row`.
    void showContextCard(int row, const QPoint &globalPos);

private:
    QWidget *buildHeader();
    void buildBody();
    void updateHeader();

    NetworkImageCache &m_images;
    AppEvents &m_events;
    ManageContentPageState *m_state;
    ManageContentGridModel *m_model = nullptr;
    ContentCardDelegate *m_delegate = nullptr;
    ListSearchBox *m_search = nullptr;
    SortMenus *m_sort = nullptr;
    CardListBody *m_body = nullptr;
    OrderDetailsPanel *m_contextCard = nullptr;
};
