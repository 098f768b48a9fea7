#pragma once

#include <QList>
#include <QWidget>

class AppEvents;
class BackendClient;
class ContentCardDelegate;
class ManageContentGridModel;
class ManageContentPageState;
class NetworkImageCache;
class OrderDetailsPanel;
class QActionGroup;
class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QToolButton;

// The seller's posts of one status group as a grid of cards, with search and sorting. A click
// opens the post in the editor; a right click shows its figures. The logic lives in
// ManageContentPageState; this class only shows it.
class ManageContentPage : public QWidget {
    Q_OBJECT
public:
    // `events` opens the editor and must outlive the page; so must `client` and `images`.
    ManageContentPage(const QList<int> &statusCodes, BackendClient &client, NetworkImageCache &images,
                      AppEvents &events, QWidget *parent = nullptr);
    ~ManageContentPage() override;

    // Shown again from the navigation frame: default sorting, empty search, from page 1.
    void showStatus(const QList<int> &statusCodes);

    ManageContentPageState &state() const { return *m_state; }
    QListView *grid() const { return m_grid; }
    OrderDetailsPanel *contextCard() const { return m_contextCard; }

    // A click on the card of `row`.
    void openPost(int row);
    // A right click on the card of `row`.
    void showContextCard(int row, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    void buildGrid();
    void updateHeader();
    void updateBody();
    void relayoutGrid();

    NetworkImageCache &m_images;
    AppEvents &m_events;
    ManageContentPageState *m_state;
    ManageContentGridModel *m_model = nullptr;
    ContentCardDelegate *m_delegate = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_sortDirection = nullptr;
    QToolButton *m_sortField = nullptr;
    QActionGroup *m_sortTypeActions = nullptr;
    QActionGroup *m_sortFieldActions = nullptr;
    QStackedLayout *m_body = nullptr;
    QListView *m_grid = nullptr;
    QLabel *m_empty = nullptr;
    OrderDetailsPanel *m_contextCard = nullptr;
};
