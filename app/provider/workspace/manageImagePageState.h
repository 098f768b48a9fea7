#pragma once

#include "models/order/orderPhaseData.h"
#include "models/order/refinedPicListData.h"
#include "models/order/simpleOrderInfoData.h"
#include "models/transfer/transfersModel.h"
#include "models/upload/bgUploadDataModel.h"
#include "provider/common/pagedListLoader.h"
#include "provider/common/selectionSet.h"
#include "provider/workspace/workspaceCloudDisk.h"
#include "services/baiduDisk/baiduImageFile.h"
#include "utils/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class AppEvents;
class OrderTransferRecorder;
class RefinedPictures;
class RefinedPicturesHost;
class TransfersProvider;
class WorkspaceDesktop;
class WorkspaceOrders;

// The picture workspace of one order without its widgets: the five stages read from the cloud
// disk, the part of each released to the screen, the three tabs with their counts and empty
// texts, selection, the context menu's entries, the stage moves, uploads of originals, downloads
// and the order's phase. The page shows it; its models follow the tab signals.
//
// A picture's stage is the folder it is in. A stage move changes the screen only once the disk
// moved both of its files; a refused one says "操作失败，请重试" and the stages are read again.
class ManageImagePageState : public QObject {
    Q_OBJECT
public:
    enum class Stage { Unprocessed, Recommended, Picked, ToRefine, Refined };
    static constexpr int stageCount = 5;
    enum class Tab { Originals = 0, Picked = 1, Refined = 2 };
    Q_ENUM(Tab)

    enum class MenuAction {
        Recommend,
        WithdrawRecommendation,
        Pick,
        WithdrawPick,
        ConfirmRefine,
        Display,
        WithdrawDisplay,
        SetLifePhoto,
        Reupload,
        Rework,
        History,
        DownloadSample,
        DownloadFull,
    };
    struct MenuEntry {
        MenuAction action;
        QString text;
        bool operator==(const MenuEntry &) const = default;
    };

    struct PictureLabel {
        QString text;
        bool golden = false; // GoldenLabel, else SimpleLabel
        bool operator==(const PictureLabel &) const = default;
    };

    // Where the state reaches the outside world; every member must outlive the state.
    struct Services {
        WorkspaceOrders &orders;
        WorkspaceCloudDisk &disk;
        WorkspaceDesktop &desktop;
        TransfersProvider &transfers;
        OrderTransferRecorder &uploads;
        AppEvents &events;
    };
    static constexpr int pageSize = 50;
    // The wait (Clock) before a tab is rebuilt.
    static constexpr int refreshDelayMs = 1000;
    static constexpr int loadGuardMs = 500;
    static constexpr int releaseGuardMs = 500;
    static constexpr int scrollTriggerPx = 10;
    static constexpr int listingLimit = 2000;

    ManageImagePageState(qint64 orderId, bool isBuyer, Services services, QObject *parent = nullptr);
    ~ManageImagePageState() override;

    // The route's "order_id" (0 when it does not parse) and "is_buyer" ("true" only).
    static qint64 orderIdFromRoute(const QString &text);
    static bool isBuyerFromRoute(const QString &text);

    qint64 orderId() const { return m_orderId; }
    bool isBuyer() const { return m_isBuyer; }
    const std::optional<SimpleOrderInfoData> &orderInfo() const { return m_orderInfo; }
    // The order's theme; empty while the order is not known.
    QString theme() const;
    const QString &diskAccessToken() const { return m_diskAccessToken; }
    // "<orderId>_<buyerName>"; empty while the order is not known.
    QString orderDirName() const;

    const QList<BaiduImageFile> &images(Stage stage) const { return m_images[index(stage)]; }
    const QList<BaiduImageFile> &shown(Stage stage) const { return m_shown[index(stage)]; }
    bool hasMore(Stage stage) const { return m_hasMore[index(stage)]; }
    const QList<BaiduImageFile> &originalsTabItems() const { return tabItems(Tab::Originals); }
    const QList<BaiduImageFile> &refinedTabItems() const { return tabItems(Tab::Refined); }
    const QList<RefinedPicListData> &publicRefinedPics() const { return m_publicRefinedPics; }
    const std::optional<RefinedPicListData> &lifePhoto() const { return m_lifePhoto; }
    int sellerPhase() const { return m_sellerPhase; }
    int reworkLimit() const { return m_reworkLimit; }
    int includedRefines() const { return m_includedRefines; }
    int refineQuota() const { return m_refineQuota; }
    bool loadIdle() const { return m_loadIdle; }
    int originalsPage() const { return m_originalsPage; }
    int pickedPage() const { return m_pickedPage; }
    int refinedPage() const { return m_refinedPage; }

    // Pictures picked for upload from this page and not yet recorded.
    ObservableList<BGUploadDataModel> &pendingOriginalUploads() { return m_pendingOriginalUploads; }
    const QList<BaiduImageFile> &originalDownloads() const { return m_downloads[0]; }
    const QList<BaiduImageFile> &refinedDownloads() const { return m_downloads[1]; }

    // Tabs: the pictures each shows, its title with the count, whether an empty one still waits
    // for its stage (loading ring) and its empty text.
    const QList<BaiduImageFile> &tabItems(Tab tab) const { return m_tabs[size_t(tab)].rows(); }
    // The rows of a tab with every change announced as the rows it touches (pictures keyed by
    // their compressed copy's path), for the tab's model: a rebuild that changes little moves
    // little on screen.
    const PagedList &tabList(Tab tab) const { return m_tabs[size_t(tab)]; }
    QString tabTitle(Tab tab) const;
    bool tabLoading(Tab tab) const;
    static QString emptyText(Tab tab);
    Tab currentTab() const { return m_currentTab; }
    void setCurrentTab(Tab tab);
    bool isGridView() const { return m_isGridView; }
    void toggleGridView();

    // The labels over a picture, in their order.
    QList<PictureLabel> labels(const BaiduImageFile &picture) const;
    // The original's size for the list's size column (KiB, 0 without an original).
    static qint64 originalSizeKiB(const BaiduImageFile &picture);

    // Selection, by selectionId (the compressed copy's fs_id).
    static QString selectionId(const BaiduImageFile &picture);
    const SelectionSet &selection() const { return m_selection; }
    bool isSelected(const BaiduImageFile &picture) const;
    void setSelected(const BaiduImageFile &picture, bool selected);
    bool allSelected() const { return m_allSelected; }
    // "全选"/"取消全选": every picture of the current tab.
    void toggleAllSelected();
    QString selectionControlText() const;

    // "复制文件名": the base names of the pictures awaiting retouch, each followed by ",".
    QString fileNamesToCopy() const;
    // Copies them and says "已复制文件名".
    void copyFileNames();
    // "拍摄脚本": the order's shooting script.
    void openScript();

    // The context menu of the picture at `row` of `tab`: empty on "已选".
    QList<MenuEntry> menuEntries(Tab tab, int row) const;
    QCoro::Task<void> triggerMenu(Tab tab, int row, MenuAction action);

    // The initial load with its guard, with the rework limit and the quota beside it.
    QCoro::Task<void> load();
    // Reads the stage folders again and rebuilds the tabs; what is on screen stays until then.
    QCoro::Task<void> readFolders();
    // Each waits the refresh delay, then rebuilds its tab from the stages as they are now. A
    // refresh keeps what was released (the pictures still in their stage, in the stage's order,
    // and at least the pages released so far), so the views keep their place.
    QCoro::Task<void> refreshOriginalPage();
    QCoro::Task<void> refreshPickedPage();
    QCoro::Task<void> refreshRefinedPage();
    // A view of `tab` scrolled: the next page once the last 10 pixels of a list that scrolls are
    // reached.
    void onScrolled(Tab tab, int offset, int maximumExtent);
    // A view of `tab` that its pictures do not fill has no end to scroll to: the next page comes
    // as if it had been scrolled there (under the same guard), so no picture is out of reach on
    // a tall screen.
    void onViewNotFilled(Tab tab);
    // Whether `tab` has pictures still to release.
    bool tabHasMore(Tab tab) const;
    // The next page of unprocessed pictures (then of picks) for "原图", subject to the 500 ms guard.
    void releaseNextOriginals();
    void releaseNextRefined();
    QCoro::Task<void> checkOrderPhase();

    // This workspace as the retouched side (RefinedPictures) sees it: a new retouched picture is
    // counted in the tab title at once and listed from the next tab refresh on; a replaced version
    // changes in place.
    RefinedPicturesHost &refinedHost();
    // The retouched side the menu's "申请重修", "重新上传", "历史记录" and "设为人生照片" run on
    // (made over refinedHost() by the composition); without one they only close the menu.
    void setRefinedPictures(RefinedPictures *refined);

    // Stage moves.
    QCoro::Task<bool> editOriginalPicStatus(QList<BaiduImageFile> pictures, std::optional<bool> isRecommended,
                                            std::optional<bool> isPicked, std::optional<bool> isBought);
    QCoro::Task<void> setRecommended(int row, bool recommended);
    QCoro::Task<void> setPicked(int row, bool picked);
    QCoro::Task<void> confirmRefine(int row);

    // "上传" on "原图".
    QCoro::Task<void> uploadOriginals();
    // "上传" on "精修": through the queue into "已精修"; nothing before the retouched side is there.
    QCoro::Task<void> uploadRefinedPic();

    // "下载样图"/"下载高清图" of the menu.
    QCoro::Task<void> downloadFromMenu(Tab tab, int row, bool fullResolution);
    // The "下载" button's "下载样图"/"下载原图": the selected recommended and unprocessed pictures.
    QCoro::Task<void> downloadSelection(bool fullResolution);
    // Starts the queued downloads of one side into `folder`.
    void downloadOriginalPic(bool fullResolution, const QString &folder);
    void downloadRefinedPic(bool fullResolution, const QString &folder);
    // The transfer record of one queued picture, saved under its file name directly inside
    // `folder`; nothing for a full-resolution download of a picture without an original, or for
    // a name that cannot be a local file name.
    std::optional<TransfersModel> downloadRecord(const BaiduImageFile &picture, bool fullResolution,
                                                 bool refinedSide, const QString &folder) const;

signals:
    // The header (order, theme) changed.
    void orderChanged();
    // Titles, loading rings, the selection control or the view changed. A tab's rows announce
    // their own changes (tabList), the selection its marks (selection()).
    void stateChanged();
    // Labels that do not follow from a picture's stage (public display, life photo) may have
    // changed on any picture.
    void labelsChanged();
    // The transfer queue changed: progress marks redraw.
    void transfersChanged();

private:
    class RefinedHost;
    static int index(Stage stage) { return int(stage); }
    // Every change of a shown list goes through here.
    QList<BaiduImageFile> &mutableShown(Stage stage);
    bool isShown(Stage stage, const QString &path) const;
    const BaiduImageFile *pictureAt(Tab tab, int row) const;
    QString stageFolder(const QString &variant, Stage stage) const;
    // Each tab from the shown lists: "原图" the recommended, unprocessed and picked pictures,
    // "已选" those awaiting retouch, "精修" the retouched ones.
    void rebuildOriginalsTab();
    void rebuildPickedTab();
    void rebuildRefinedTab();
    // A refresh of `stage`: the pictures shown before that are still in it, in its order, topped
    // up to `pages` pages.
    void reshow(Stage stage, int pages);
    // The next pictures of `stage` not shown yet into its shown list, until it holds `count`
    // (the pictures appended); the stage has no more once all are shown.
    QList<BaiduImageFile> releaseUpTo(Stage stage, qsizetype count);
    // The next page of 50 of `stage`.
    QList<BaiduImageFile> releasePage(Stage stage);
    QCoro::Task<void> readPublicRefinedPics();
    QCoro::Task<void> readLifePhoto();
    QCoro::Task<void> readReworkLimit();
    QCoro::Task<void> readQuota();
    QCoro::Task<void> waitRefreshDelay();
    QCoro::Task<bool> runMoves(QList<netdisk::MoveItem> moves);
    QCoro::Task<void> moveFailed();
    QCoro::Task<void> setPhase(int phase);
    // The picker's records for `pending`, started in the queue.
    QCoro::Task<void> startUploads(ObservableList<BGUploadDataModel> &pending, bool refined);
    void onOriginalRecorded(qint64 orderId, const std::optional<BaiduImageFile> &picture,
                            const TransfersModel &task);
    QCoro::Task<void> onOriginalBatchDone(qint64 orderId);
    void onDownloadFinished(const TransfersModel &task);
    void startDownloads(int side, bool fullResolution, const QString &folder);
    static void moveEntry(QList<BaiduImageFile> &from, QList<BaiduImageFile> &to,
                          const BaiduImageFile &picture);
    static bool containsPath(const QList<BaiduImageFile> &list, const QString &path);

    qint64 m_orderId;
    bool m_isBuyer;
    Services m_services;
    std::optional<SimpleOrderInfoData> m_orderInfo;
    QString m_diskAccessToken;
    std::array<QList<BaiduImageFile>, stageCount> m_images;
    std::array<QList<BaiduImageFile>, stageCount> m_shown;
    quint64 m_shownGeneration = 0;
    // The paths of each shown list, for the labels; current while their generation is.
    mutable std::array<QSet<QString>, stageCount> m_shownPaths;
    mutable quint64 m_shownPathsGeneration = ~quint64(0);
    std::array<bool, stageCount> m_hasMore{true, true, true, true, true};
    std::array<PagedListLoader<BaiduImageFile>, 3> m_tabs;
    QList<RefinedPicListData> m_publicRefinedPics;
    std::optional<RefinedPicListData> m_lifePhoto;
    int m_originalsPage = 1;
    int m_pickedPage = 1;
    int m_refinedPage = 1;
    qint64 m_lastOriginalsRelease = 0;
    qint64 m_lastRefinedRelease = 0;
    int m_sellerPhase = 0;
    int m_reworkLimit = 0;
    int m_includedRefines = 0;
    int m_refineQuota = 0;
    bool m_isGridView = false;
    Tab m_currentTab = Tab::Originals;
    bool m_allSelected = false;
    qint64 m_lastLoadAt = 0;
    bool m_loadIdle = true;
    SelectionSet m_selection;
    ObservableList<BGUploadDataModel> m_pendingOriginalUploads;
    // [0] the "原图" side, [1] the "精修" side.
    std::array<QList<BaiduImageFile>, 2> m_downloads;
    std::unique_ptr<RefinedHost> m_refinedHost;
    QPointer<RefinedPictures> m_refined;
};
