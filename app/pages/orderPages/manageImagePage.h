#pragma once

#include "provider/workspace/manageImagePageState.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class ClockTimer;
class CloudDiskPictures;
class CustomTabView;
class ManageImageGridDelegate;
class ManageImageListDelegate;
class ManageImageTabModel;
class MyProgressIndicator;
class PictureViewerDialog;
class QListView;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;

// The picture workspace of one order: the header with the order's theme, the tabs "原图", "已选"
// and "精修" with their counts, the toolbar of the current tab, and each tab's pictures as a list
// or a grid painted by delegates, with thumbnails from the order's cloud disk. Everything it
// shows and decides lives in ManageImagePageState; the page shows it and hands it the user's
// clicks, scrolls and menu choices.
class ManageImagePage : public QWidget {
    Q_OBJECT
public:
    using Tab = ManageImagePageState::Tab;
    // The thumbnails of the disk behind `accessToken`, once the state knows it.
    using PicturesFactory = std::function<std::unique_ptr<CloudDiskPictures>(const QString &accessToken)>;

    static constexpr int menuWidth = 200;

    // Takes `state` over; `goBack` is what the back arrow and the theme do. `services` is kept
    // until the state is gone (what the state reaches its services through, when the page owns it).
    ManageImagePage(std::unique_ptr<ManageImagePageState> state, PicturesFactory pictures,
                    std::function<void()> goBack, std::shared_ptr<void> services = {},
                    QWidget *parent = nullptr);
    ~ManageImagePage() override;

    ManageImagePageState &state() const { return *m_state; }
    CustomTabView *tabs() const { return m_tabs; }
    // The list and the grid view of `tab`.
    QListView *listView(Tab tab) const;
    QListView *gridView(Tab tab) const;
    // The view of `tab` the state's view mode shows.
    QListView *currentView(Tab tab) const;
    MyProgressIndicator *emptyIndicator(Tab tab) const;
    // The menu of the picture last right-clicked (empty on "已选").
    QMenu *contextMenu() const { return m_menu; }
    PictureViewerDialog *viewer() const;
    // The thumbnails of the order's disk; none until the state knows the disk's token.
    CloudDiskPictures *pictures() const { return m_pictures.get(); }

    // The viewer of `tab`'s pictures from `row` on.
    void showFullScreenPic(Tab tab, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TabViews {
        ManageImageTabModel *model = nullptr;
        QListView *list = nullptr;
        QListView *grid = nullptr;
        MyProgressIndicator *empty = nullptr;
        QStackedLayout *stack = nullptr;
    };

    QWidget *buildHeader();
    QWidget *buildTabBody(Tab tab);
    void buildToolbar();
    QListView *buildView(Tab tab, bool grid);
    void relayoutGrid(QListView *grid);
    void showState();
    // The tab's current view, or its empty text when it has no rows.
    void showTabBody(Tab tab);
    // Whether `view`'s rows reach past the bottom of its viewport, so that it can be scrolled to
    // its end.
    static bool fillsItsViewport(const QListView *view);
    // The current view gets pages until it can be scrolled or its tab has no more.
    void fillCurrentView();
    void scheduleFill();
    void showTab(Tab tab);
    void followToken();
    void openMenu(Tab tab, int row, const QPoint &globalPos);
    void fillMenu(Tab tab, int row);
    void openDownloadMenu();
    TabViews &views(Tab tab) { return m_views[size_t(tab)]; }
    const TabViews &views(Tab tab) const { return m_views[size_t(tab)]; }

    std::shared_ptr<void> m_services;
    std::unique_ptr<ManageImagePageState> m_state;
    PicturesFactory m_picturesFactory;
    std::unique_ptr<CloudDiskPictures> m_pictures;
    QString m_picturesToken;
    std::function<void()> m_goBack;

    ManageImageListDelegate *m_listDelegate = nullptr;
    ManageImageGridDelegate *m_gridDelegate = nullptr;
    QToolButton *m_theme = nullptr;
    CustomTabView *m_tabs = nullptr;
    std::array<TabViews, 3> m_views;
    QPushButton *m_viewSwitch = nullptr;
    // The view the switch's icon shows (it starts with the list's).
    bool m_switchShowsGrid = false;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_copyNames = nullptr;
    ClockTimer *m_fillRetry = nullptr;
    bool m_fillQueued = false;
    QMenu *m_menu = nullptr;
    QMenu *m_downloadMenu = nullptr;
    QPointer<PictureViewerDialog> m_viewer;
};
