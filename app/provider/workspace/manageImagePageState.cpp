/*
 * Holds the state of one order's picture page: what the disk folders contain, what has been
 * released to the screen, the selection, the menus and the transfers. Data flows in three layers:
 * readFolders() fills m_images per stage, the refresh and release methods copy pages of it into
 * m_shown, and the rebuild methods join shown lists into the rows of m_tabs. load() has to come
 * first, since the disk calls need the token and the order's folder name it obtains. Most
 * operations are coroutines that check a QPointer to the page after each wait before they touch it
 * again. Upload and download results come back through signals, so transfers run on independently
 * of the page.
 */
#include "provider/workspace/manageImagePageState.h"

#include "netdisk/safeFileName.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "provider/workspace/refinedPictures.h"
#include "provider/workspace/workspaceDesktop.h"
#include "provider/workspace/workspaceOrders.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/route/simpleRouteService.h"
#include "utils/clock.h"
#include "utils/clockTimer.h"
#include "utils/taskUtils.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kMoveFailed = u"操作失败，请重试"_s;
const QString kListingFailed = u"获取订单图片失败，请稍后重试"_s;
const QString kSaveTitle = u"请选择保存文件目录"_s;

// Gives "c.jpg" for "/a/b/c.jpg", and the whole text when there is no slash. Compressed copies,
// originals and public records are matched to each other by this name.
QString fileNameOf(const QString &path) {
    return path.section(u'/', -1);
}

// Gives "/a/b" for "/a/b/c.jpg", without a trailing slash; the endsWith tests on folders depend on
// that. A path without a slash gives an empty string.
QString folderOf(const QString &path) {
    return path.section(u'/', 0, -2);
}

// The stage a compressed copy's folder says, tested in the stage order; nothing for any other
// folder (a history folder of "已精修", the order folder itself).
std::optional<ManageImagePageState::Stage> compressedStageOf(const QString &folder) {
    using Stage = ManageImagePageState::Stage;
    if (folder.contains(u"/压缩/未处理原图"_s))
        return Stage::Unprocessed;
    if (folder.contains(u"/压缩/已推荐原图"_s))
        return Stage::Recommended;
    if (folder.contains(u"/压缩/顾客初选"_s))
        return Stage::Picked;
    if (folder.contains(u"/压缩/待精修"_s))
        return Stage::ToRefine;
    // The one test tied to the end of the path: a folder below "已精修" must not count as the stage,
    // whereas the four tests above accept subfolders too.
    if (folder.endsWith(u"/压缩/已精修"_s))
        return Stage::Refined;
    return std::nullopt;
}

// Whether two entries of one path show the same in a row or cell.
bool showsTheSame(const BaiduImageFile &a, const BaiduImageFile &b) {
    // Compares as an optional, so a picture without an original differs from one whose original
    // has size 0.
    const auto originalSize = [](const BaiduImageFile &picture) {
        return picture.oriFile ? std::optional<qint64>(picture.oriFile->size) : std::nullopt;
    };
    return a.file.fsId == b.file.fsId && a.file.size == b.file.size && a.file.md5 == b.file.md5 &&
           a.file.localCtime == b.file.localCtime && originalSize(a) == originalSize(b);
}

// Casts by number, so the values of Stage and BaiduImageDirType have to stay in step; otherwise
// files would be moved into the wrong stage folder.
BaiduImageDirType dirTypeOf(ManageImagePageState::Stage stage) {
    return BaiduImageDirType(int(stage));
}

} // namespace

// Connects the signals and sets up the rows but reads nothing: the page stays without order data
// until load() runs.
ManageImagePageState::ManageImagePageState(qint64 orderId, bool isBuyer, Services services, QObject *parent)
    : QObject(parent)
    , m_orderId(orderId)
    , m_isBuyer(isBuyer)
    , m_services(services) {
    // A picture is its compressed copy's path on a tab; the rest of the entry is what its row shows.
    for (PagedListLoader<BaiduImageFile> &rows : m_tabs)
        rows.setRowKey([](const BaiduImageFile &picture) { return picture.file.path; }, &showsTheSame);
    connect(&m_services.transfers, &TransfersProvider::changed, this,
            &ManageImagePageState::transfersChanged);
    connect(&m_services.transfers, &TransfersProvider::downloadFinished, this,
            &ManageImagePageState::onDownloadFinished);
    connect(&m_services.uploads, &OrderTransferRecorder::originalRecorded, this,
            &ManageImagePageState::onOriginalRecorded);
    connect(&m_services.uploads, &OrderTransferRecorder::originalBatchDone, this,
            [this](qint64 orderId, int) { runFor(this, onOriginalBatchDone(orderId)); });
    // The retouched side keeps its own bookkeeping (pending list, the phase 7 → 8 once).
    connect(&m_services.uploads, &OrderTransferRecorder::refinedRecorded, this,
            [this](qint64 orderId, const BaiduImageFile &picture, const TransfersModel &task) {
                // The retouched side is attached later by setRefinedPictures() and may go away
                // before the page, so each signal checks for it first.
                if (m_refined)
                    m_refined->onSingleRefineImgUploaded(orderId, task.path, picture);
            });
    connect(&m_services.uploads, &OrderTransferRecorder::refinedBatchDone, this,
            [this](qint64 orderId, int count) {
                // Bound to the retouched side rather than to the page, because the coroutine runs
                // on that object.
                if (m_refined)
                    runFor(m_refined.data(), m_refined->onRefinedBatchDone(orderId, count));
            });
    connect(&m_selection, &SelectionSet::changed, this, &ManageImagePageState::stateChanged);
}

// Text that is not entirely a number, such as "12a", or that overflows 64 bits gives 0.
qint64 ManageImagePageState::orderIdFromRoute(const QString &text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

// Only the exact lower-case text counts; "True" or "1" means the seller's view.
bool ManageImagePageState::isBuyerFromRoute(const QString &text) {
    return text == u"true"_s;
}

QString ManageImagePageState::theme() const {
    return m_orderInfo ? m_orderInfo->theme : QString();
}

// Order 42 of buyer "A" gives "42_A". The result is empty until load() has stored the order, so no
// disk path may be built before that.
QString ManageImagePageState::orderDirName() const {
    if (!m_orderInfo)
        return {};
    return QString::number(m_orderId) + u'_' + m_orderInfo->buyerName;
}

// Builds application folder, order folder, variant and stage, for example
// ".../42_A/<variant>/<stage>". The name is joined on by the callers, so there is no trailing
// slash.
QString ManageImagePageState::stageFolder(const QString &variant, Stage stage) const {
    return BaiduDiskManager::appFolder + u'/' + orderDirName() + u'/' + variant + u'/' +
           stageFolderName(dirTypeOf(stage));
}

// ---- tabs ----

QString ManageImagePageState::tabTitle(Tab tab) const {
    // The first and last tab count what the folders hold, including pictures not scrolled in yet.
    // The middle tab counts shown pictures, which comes to the same after a refresh because that
    // stage is released whole.
    const QString spaces = u"    "_s;
    switch (tab) {
    case Tab::Originals:
        return u"原图"_s + spaces +
               QString::number(images(Stage::Unprocessed).size() + images(Stage::Recommended).size() +
                               images(Stage::Picked).size()) +
               u"张"_s;
    case Tab::Picked:
        return u"已选"_s + spaces + QString::number(shown(Stage::ToRefine).size()) + u"张"_s;
    case Tab::Refined:
        break;
    }
    return u"精修"_s + spaces + QString::number(images(Stage::Refined).size()) + u"张"_s;
}

// An empty tab is loading while its stage still has something to release. readFolders() sets that
// flag from the listing, so a stage with no pictures goes straight to the empty text, and one with
// pictures waits for its refresh. The picked tab reads the stage flag itself, since tabHasMore()
// is false for it.
bool ManageImagePageState::tabLoading(Tab tab) const {
    if (!tabItems(tab).isEmpty())
        return false;
    return tab == Tab::Picked ? hasMore(Stage::ToRefine) : tabHasMore(tab);
}

QString ManageImagePageState::emptyText(Tab tab) {
    switch (tab) {
    case Tab::Originals:
        return u"暂无数据"_s;
    case Tab::Picked:
        return u"摄影师暂时还没有上传呦"_s;
    case Tab::Refined:
        break;
    }
    return u"暂无图片"_s;
}

void ManageImagePageState::setCurrentTab(Tab tab) {
    if (m_currentTab == tab)
        return;
    m_currentTab = tab;
    emit stateChanged();
}

void ManageImagePageState::toggleGridView() {
    m_isGridView = !m_isGridView;
    emit stateChanged();
}

bool ManageImagePageState::containsPath(const QList<BaiduImageFile> &list, const QString &path) {
    return std::any_of(list.begin(), list.end(),
                       [&path](const BaiduImageFile &entry) { return entry.file.path == path; });
}

// The way to change a shown list: the raised generation tells isShown() that its path sets are out
// of date. Do not keep the reference and write through it after an isShown() call, because the
// sets would then count as current and miss the change.
QList<BaiduImageFile> &ManageImagePageState::mutableShown(Stage stage) {
    ++m_shownGeneration;
    return m_shown[index(stage)];
}

bool ManageImagePageState::isShown(Stage stage, const QString &path) const {
    // Painting asks for every cell's labels: the paths are looked up in sets, made again only
    // after a shown list may have changed.
    if (m_shownPathsGeneration != m_shownGeneration) {
        // One generation covers all stages, so a change in any list rebuilds every set. A picture
        // moving between stages alters two lists, and both are right after a single rebuild.
        for (int i = 0; i < stageCount; ++i) {
            m_shownPaths[i].clear();
            for (const BaiduImageFile &entry : m_shown[i])
                m_shownPaths[i].insert(entry.file.path);
        }
        m_shownPathsGeneration = m_shownGeneration;
    }
    return m_shownPaths[index(stage)].contains(path);
}

// Labels are appended in a fixed order and can add up. They are worked out from the shown lists,
// so a picture still waiting in m_images gets no stage label.
QList<ManageImagePageState::PictureLabel> ManageImagePageState::labels(const BaiduImageFile &picture) const {
    QList<PictureLabel> result;
    const QString &path = picture.file.path;
    if (isShown(Stage::Recommended, path))
        result.append({u"摄影推荐"_s, true});
    // Once a picture is also shown as awaiting retouch, the preselection label is dropped.
    if (isShown(Stage::Picked, path) && !isShown(Stage::ToRefine, path))
        result.append({u"顾客预选"_s, false});
    const QString name = fileNameOf(path);
    // Public records are matched by file name alone, so the folder part of the record does not
    // matter; the life photo below has to match by its full path.
    if (std::any_of(m_publicRefinedPics.begin(), m_publicRefinedPics.end(),
                    [&name](const RefinedPicListData &record) { return fileNameOf(record.name) == name; }))
        result.append({u"对外展示"_s, false});
    if (m_lifePhoto && m_lifePhoto->name == path)
        result.append({u"人生照片"_s, true});
    return result;
}

// Whole KiB, rounded down: 1,535 bytes give 1. A missing original gives 0, the same as one below
// 1,024 bytes.
qint64 ManageImagePageState::originalSizeKiB(const BaiduImageFile &picture) {
    return picture.oriFile ? picture.oriFile->size / 1024 : 0;
}

// ---- selection ----

QString ManageImagePageState::selectionId(const BaiduImageFile &picture) {
    return QString::number(picture.file.fsId);
}

bool ManageImagePageState::isSelected(const BaiduImageFile &picture) const {
    return m_selection.contains(selectionId(picture));
}

// Deselecting one picture ends the "all selected" state, so the control offers to select all
// again. Selecting the last missing picture one by one does not switch that state on.
void ManageImagePageState::setSelected(const BaiduImageFile &picture, bool selected) {
    if (!selected && m_allSelected) {
        m_allSelected = false;
        emit stateChanged();
    }
    m_selection.setSelected(selectionId(picture), selected);
}

// Works on the rows the current tab holds now: pictures released later are not selected with them.
// Deselecting removes just these ids, which leaves what is selected on another tab alone.
void ManageImagePageState::toggleAllSelected() {
    m_allSelected = !m_allSelected;
    QStringList ids;
    for (const BaiduImageFile &picture : tabItems(m_currentTab))
        ids.append(selectionId(picture));
    if (m_allSelected)
        m_selection.selectAll(ids);
    else
        m_selection.deselect(ids);
    emit stateChanged();
}

QString ManageImagePageState::selectionControlText() const {
    return m_allSelected ? u"取消全选"_s : u"全选"_s;
}

// Each name is followed by a comma, the last one too: "a.jpg,b.jpg,". Without pictures awaiting
// retouch the text is empty.
QString ManageImagePageState::fileNamesToCopy() const {
    QString text;
    for (const BaiduImageFile &picture : shown(Stage::ToRefine))
        text += fileNameOf(picture.file.path) + u',';
    return text;
}

void ManageImagePageState::openScript() {
    SimpleRouteService(m_services.events).routeToEditScriptPage(m_orderId);
}

void ManageImagePageState::copyFileNames() {
    m_services.desktop.copyToClipboard(fileNamesToCopy());
    m_services.events.showSuccessToast(u"已复制文件名"_s);
}

// ---- context menu ----

const BaiduImageFile *ManageImagePageState::pictureAt(Tab tab, int row) const {
    const QList<BaiduImageFile> &items = tabItems(tab);
    if (row < 0 || row >= items.size())
        return nullptr;
    return &items.at(row);
}

// The entries depend on the tab and on who is looking: the seller recommends originals and
// re-uploads retouched pictures, the buyer picks, confirms and asks for rework. History belongs to
// retouched pictures, and the two downloads are offered to both sides. The picked tab has no menu.
QList<ManageImagePageState::MenuEntry> ManageImagePageState::menuEntries(Tab tab, int row) const {
    const BaiduImageFile *picture = pictureAt(tab, row);
    if (tab == Tab::Picked || !picture)
        return {};
    const bool retouched = tab == Tab::Refined;
    const QString &path = picture->file.path;
    QList<MenuEntry> entries;
    if (!retouched && !m_isBuyer) {
        // Each toggle appears as one entry, with action and text chosen by the present state, so a
        // menu holds either the setting or the withdrawing action.
        entries.append(isShown(Stage::Recommended, path)
                           ? MenuEntry{MenuAction::WithdrawRecommendation, u"取消推荐"_s}
                           : MenuEntry{MenuAction::Recommend, u"设为推荐"_s});
    }
    if (!retouched && m_isBuyer) {
        entries.append(containsPath(shown(Stage::Picked), path)
                           ? MenuEntry{MenuAction::WithdrawPick, u"取消预选"_s}
                           : MenuEntry{MenuAction::Pick, u"预选"_s});
        entries.append({MenuAction::ConfirmRefine, u"确认精修"_s});
    }
    if (retouched && m_isBuyer) {
        // Has to match by file name just as labels() does, or the label and the menu entry could
        // contradict each other.
        const QString name = fileNameOf(path);
        const bool displayed = std::any_of(
            m_publicRefinedPics.begin(), m_publicRefinedPics.end(),
            [&name](const RefinedPicListData &record) { return fileNameOf(record.name) == name; });
        entries.append(displayed ? MenuEntry{MenuAction::WithdrawDisplay, u"取消展示"_s}
                                 : MenuEntry{MenuAction::Display, u"对外展示"_s});
        entries.append({MenuAction::SetLifePhoto, u"设为人生照片"_s});
    }
    if (retouched && !m_isBuyer)
        entries.append({MenuAction::Reupload, u"重新上传"_s});
    if (retouched && m_isBuyer)
        entries.append({MenuAction::Rework, RefinedPictures::reworkEntryText(*picture, m_reworkLimit)});
    if (retouched)
        entries.append({MenuAction::History, u"历史记录"_s});
    entries.append({MenuAction::DownloadSample, u"下载样图"_s});
    entries.append({MenuAction::DownloadFull, u"下载高清图"_s});
    return entries;
}

// The row is looked up again because the list may have changed since the menu opened. A row that
// no longer exists makes the call do nothing.
QCoro::Task<void> ManageImagePageState::triggerMenu(Tab tab, int row, MenuAction action) {
    if (tab == Tab::Picked || !pictureAt(tab, row))
        co_return;
    switch (action) {
    case MenuAction::Recommend:
    case MenuAction::WithdrawRecommendation: {
        auto task = setRecommended(row, action == MenuAction::Recommend);
        co_await task;
        break;
    }
    case MenuAction::Pick:
    case MenuAction::WithdrawPick: {
        auto task = setPicked(row, action == MenuAction::Pick);
        co_await task;
        break;
    }
    case MenuAction::ConfirmRefine: {
        auto task = confirmRefine(row);
        co_await task;
        break;
    }
    case MenuAction::DownloadSample:
    case MenuAction::DownloadFull: {
        auto task = downloadFromMenu(tab, row, action == MenuAction::DownloadFull);
        co_await task;
        break;
    }
    case MenuAction::Rework:
    case MenuAction::Reupload:
    case MenuAction::History:
    case MenuAction::SetLifePhoto: {
        if (!m_refined)
            break;
        // Copied before the wait: the retouched side can replace the tab's rows through its host,
        // which would invalidate a pointer into them.
        const BaiduImageFile picture = *pictureAt(tab, row);
        const QPointer<RefinedPictures> refined = m_refined;
        if (action == MenuAction::Rework) {
            auto task = refined->editAndUpdateRefinedImg(picture);
            co_await task;
        } else if (action == MenuAction::Reupload) {
            auto task = refined->reloadRefinedImg(picture);
            co_await task;
        } else if (action == MenuAction::History) {
            auto task = refined->showRefinedPicHistory(picture);
            co_await task;
        } else {
            auto task = refined->setLifePhoto();
            co_await task;
        }
        break;
    }
    // What showing a picture publicly should change at the backend is not decided: the entries
    // only close the menu.
    case MenuAction::Display:
    case MenuAction::WithdrawDisplay:
        break;
    }
}

// ---- loading ----

QCoro::Task<void> ManageImagePageState::load() {
    const qint64 now = Clock::instance().nowMs();
    // A call is dropped while an earlier load is running, and also within loadGuardMs of the last
    // start. The time counts from the start and applies after a failed load too.
    if (now - m_lastLoadAt <= loadGuardMs || !m_loadIdle)
        co_return;
    m_lastLoadAt = now;
    m_loadIdle = false;
    const QPointer<ManageImagePageState> self(this);
    // QCoro tasks start when called, so both limits are read alongside the steps below and appear
    // as soon as they arrive. They are awaited at the very end or on an early exit.
    auto limitTask = readReworkLimit();
    auto quotaTask = readQuota();

    auto tokenTask = m_services.orders.sellerDiskToken(m_orderId);
    const std::optional<QString> token = co_await tokenTask;
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        m_services.events.showErrorToast(u"未获取到卖家百度网盘的授权信息"_s);
        // Released before the limits are awaited, so a slow limit request does not block a retry.
        // Nothing after those waits touches the page, which may be gone by then.
        m_loadIdle = true;
        co_await limitTask;
        co_await quotaTask;
        co_return;
    }
    auto orderTask = m_services.orders.orderInfo(m_orderId);
    std::optional<SimpleOrderInfoData> order = co_await orderTask;
    if (!self)
        co_return;
    if (!order) {
        m_services.events.showErrorToast(u"未获取到订单信息"_s);
        m_loadIdle = true;
        co_await limitTask;
        co_await quotaTask;
        co_return;
    }
    // Order and token are both stored before orderChanged is emitted, so listeners find them
    // ready, and orderDirName() below gives a real folder.
    m_orderInfo = std::move(order);
    m_diskAccessToken = *token;
    emit orderChanged();
    // The answer is not used: the listing that follows runs either way and reports its own
    // failure.
    auto folderTask = m_services.disk.checkOrderFolders(m_diskAccessToken, orderDirName());
    co_await folderTask;
    if (!self)
        co_return;
    // Must finish before checkOrderPhase(), which looks at the shown lists; those are filled by
    // the refreshes that readFolders() waits for.
    auto readTask = readFolders();
    co_await readTask;
    if (!self)
        co_return;
    auto publicTask = readPublicRefinedPics();
    co_await publicTask;
    if (!self)
        co_return;
    auto lifeTask = readLifePhoto();
    co_await lifeTask;
    if (!self)
        co_return;
    auto phaseTask = checkOrderPhase();
    co_await phaseTask;
    if (!self)
        co_return;
    // Reached only with the page alive. The remaining waits use local tasks and need no further
    // check.
    m_loadIdle = true;
    co_await limitTask;
    co_await quotaTask;
}

QCoro::Task<void> ManageImagePageState::readFolders() {
    const QPointer<ManageImagePageState> self(this);
    // What is on screen stays while the disk is listed; the refreshes below replace it by what
    // the folders hold, row by row.
    auto listTask = m_services.disk.listOrderFiles(m_diskAccessToken, orderDirName());
    const std::optional<QList<CloudDiskFile>> listing = co_await listTask;
    if (!self)
        co_return;
    // A listing that failed is no empty order: what is shown stays, and the user is told.
    if (!listing) {
        m_services.events.showErrorToast(kListingFailed);
        co_return;
    }
    const QList<CloudDiskFile> &files = *listing;
    std::array<QList<BaiduImageFile>, stageCount> stages;
    QHash<QString, CloudDiskFile> originals;
    for (const CloudDiskFile &file : files) {
        if (file.isdir != 0)
            continue;
        const QString folder = folderOf(file.path);
        // The slash in front matters: a compressed folder such as "/压缩/未处理原图" also ends in "原图"
        // but is no originals folder.
        if (folder.contains(u"/原图/"_s) || folder.endsWith(u"/原图"_s)) {
            // Files in a history folder can carry the name of a current original and would take
            // its place in the map, which is keyed by name.
            if (!folder.contains(u"历史修改"_s))
                originals.insert(fileNameOf(file.path), file);
        } else if (folder.contains(u"/压缩/"_s)) {
            // A compressed file in a folder that is no stage is left out of the page altogether.
            if (const std::optional<Stage> stage = compressedStageOf(folder))
                stages[index(*stage)].append(BaiduImageFile{file, std::nullopt});
        }
    }
    // Pairs each compressed copy with the original of the same name, whatever stage folder that
    // original lies in. Without a match oriFile stays empty, and the picture can then be neither
    // moved between stages nor downloaded in full size.
    for (auto &list : stages) {
        for (BaiduImageFile &picture : list) {
            const auto original = originals.constFind(fileNameOf(picture.file.path));
            if (original != originals.constEnd())
                picture.oriFile = *original;
        }
    }
    // Replaces every stage at once, so a picture moved between folders is not seen in two of them.
    // The shown lists still hold the old entries until the refreshes run.
    m_images = std::move(stages);
    for (int stage = 0; stage < stageCount; ++stage)
        m_hasMore[stage] = !m_images[stage].isEmpty();
    emit stateChanged();

    // All three are started before the first is awaited, so their delays overlap: the user waits
    // for about one refreshDelayMs, not three.
    auto originalsTask = refreshOriginalPage();
    auto pickedTask = refreshPickedPage();
    auto refinedTask = refreshRefinedPage();
    co_await originalsTask;
    co_await pickedTask;
    co_await refinedTask;
}

// Uses a local timer and no member, so it can run to its end after the page is destroyed; callers
// check the page afterwards.
QCoro::Task<void> ManageImagePageState::waitRefreshDelay() {
    ClockTimer timer;
    timer.setSingleShot(true);
    // The wait is set up before the timer starts, so a timeout cannot be missed.
    auto fired = qCoro(&timer, &ClockTimer::timeout);
    timer.start(refreshDelayMs);
    co_await fired;
}

QCoro::Task<void> ManageImagePageState::refreshOriginalPage() {
    const QPointer<ManageImagePageState> self(this);
    auto wait = waitRefreshDelay();
    co_await wait;
    if (!self)
        co_return;
    // Clears the guard, so the next scroll may release a page at once after a refresh.
    m_lastOriginalsRelease = 0;
    // Unprocessed pictures come back page by page, up to as many pages as the user had reached,
    // while recommended ones are shown whole.
    reshow(Stage::Unprocessed, m_originalsPage);
    mutableShown(Stage::Recommended) = images(Stage::Recommended);
    rebuildOriginalsTab();
    emit stateChanged();
}

QCoro::Task<void> ManageImagePageState::refreshPickedPage() {
    const QPointer<ManageImagePageState> self(this);
    auto wait = waitRefreshDelay();
    co_await wait;
    if (!self)
        co_return;
    reshow(Stage::Picked, m_pickedPage);
    // Pictures awaiting retouch are released whole.
    mutableShown(Stage::ToRefine) = images(Stage::ToRefine);
    // Everything is shown, so the flag is cleared; otherwise an empty picked tab would go on
    // looking as if it were loading.
    m_hasMore[index(Stage::ToRefine)] = false;
    // The originals tab is rebuilt as well because picked pictures are listed at its end.
    rebuildOriginalsTab();
    rebuildPickedTab();
    emit stateChanged();
}

QCoro::Task<void> ManageImagePageState::refreshRefinedPage() {
    const QPointer<ManageImagePageState> self(this);
    auto wait = waitRefreshDelay();
    co_await wait;
    if (!self)
        co_return;
    // The public list stays: only the initial load reads it, and nothing here changes it.
    m_lastRefinedRelease = 0;
    reshow(Stage::Refined, m_refinedPage);
    rebuildRefinedTab();
    emit stateChanged();
}

// Recommended pictures come first, picks last. Row numbers from the view refer to this joined
// order, so code that takes a row has to go through the tab and not through a stage list.
void ManageImagePageState::rebuildOriginalsTab() {
    m_tabs[size_t(Tab::Originals)].replaceRows(shown(Stage::Recommended) + shown(Stage::Unprocessed) +
                                               shown(Stage::Picked));
}

void ManageImagePageState::rebuildPickedTab() {
    m_tabs[size_t(Tab::Picked)].replaceRows(shown(Stage::ToRefine));
}

void ManageImagePageState::rebuildRefinedTab() {
    m_tabs[size_t(Tab::Refined)].replaceRows(shown(Stage::Refined));
}

// Brings a shown list up to date with its folder without losing the user's place. Pictures shown
// before stay if they still exist, now with their new entries and in folder order, and the list is
// then topped up. With a, b, c shown, a folder now holding b, c, d, e and room for three, the
// result is b, c, d.
void ManageImagePageState::reshow(Stage stage, int pages) {
    // The paths are collected first because the same list is cleared below.
    QSet<QString> wasShown;
    wasShown.reserve(shown(stage).size());
    for (const BaiduImageFile &picture : shown(stage))
        wasShown.insert(picture.file.path);
    QList<BaiduImageFile> &list = mutableShown(stage);
    list.clear();
    for (const BaiduImageFile &picture : images(stage))
        if (wasShown.contains(picture.file.path))
            list.append(picture);
    // Set before the top-up, since releaseUpTo() clears the flag but does not set it.
    m_hasMore[index(stage)] = true;
    releaseUpTo(stage, qsizetype(pages) * pageSize);
}

// `count` is the total the list should reach, not the number to add. A list already that long is
// left as it is, and the pictures actually added are returned, which may be none.
QList<BaiduImageFile> ManageImagePageState::releaseUpTo(Stage stage, qsizetype count) {
    const QList<BaiduImageFile> &all = images(stage);
    QList<BaiduImageFile> &shownList = mutableShown(stage);
    QList<BaiduImageFile> added;
    if (shownList.size() < count) {
        // The next pictures not shown yet rather than the page's positions: a picture moved out
        // of the stage meanwhile would otherwise shift one of the next page out of reach.
        QSet<QString> shownPaths;
        shownPaths.reserve(shownList.size());
        for (const BaiduImageFile &picture : std::as_const(shownList))
            shownPaths.insert(picture.file.path);
        // Walks the stage from its start: with a and c shown out of a, b, c, d and a target of
        // three, b is added and d waits for the next page.
        for (qsizetype i = 0; i < all.size() && shownList.size() < count; ++i) {
            if (shownPaths.contains(all.at(i).file.path))
                continue;
            shownList.append(all.at(i));
            added.append(all.at(i));
        }
    }
    // Checked even when nothing was added, so a stage that is empty or fully shown stops asking
    // for more.
    if (shownList.size() >= all.size())
        m_hasMore[index(stage)] = false;
    return added;
}

// Counts from what is shown now, so pictures added by an upload do not use up part of the new
// page.
QList<BaiduImageFile> ManageImagePageState::releasePage(Stage stage) {
    return releaseUpTo(stage, shown(stage).size() + pageSize);
}

void ManageImagePageState::releaseNextOriginals() {
    const qint64 now = Clock::instance().nowMs();
    // Scrolling can ask many times in quick succession; the guard lets one page through per
    // releaseGuardMs.
    if (now - m_lastOriginalsRelease < releaseGuardMs)
        return;
    m_lastOriginalsRelease = now;
    // Unprocessed pictures first, then the picks beyond their first page, so that none is out
    // of reach.
    if (hasMore(Stage::Unprocessed)) {
        // The page counter goes up with each release, because the next refresh uses it to show as
        // much again.
        ++m_originalsPage;
        releasePage(Stage::Unprocessed);
        rebuildOriginalsTab();
    } else if (hasMore(Stage::Picked)) {
        ++m_pickedPage;
        releasePage(Stage::Picked);
        rebuildOriginalsTab();
    }
    emit stateChanged();
}

void ManageImagePageState::releaseNextRefined() {
    const qint64 now = Clock::instance().nowMs();
    // Tested before the time is stored, so a call with nothing left to release does not delay a
    // later one.
    if (now - m_lastRefinedRelease < releaseGuardMs || !hasMore(Stage::Refined))
        return;
    m_lastRefinedRelease = now;
    ++m_refinedPage;
    // Only the page goes in: a retouched picture added meanwhile waits for the next refresh.
    m_tabs[size_t(Tab::Refined)].append(releasePage(Stage::Refined));
    emit stateChanged();
}

// Releases when the view is less than scrollTriggerPx from its end. With a trigger of 200 and an
// extent of 1,000, offset 800 does nothing and 801 releases a page. An extent no larger than the
// trigger is ignored here; onViewNotFilled() is the entry for a view that is too short to scroll.
void ManageImagePageState::onScrolled(Tab tab, int offset, int maximumExtent) {
    if (maximumExtent <= scrollTriggerPx || offset <= maximumExtent - scrollTriggerPx)
        return;
    onViewNotFilled(tab);
}

void ManageImagePageState::onViewNotFilled(Tab tab) {
    // An empty tab gets its first rows from a refresh, so nothing is released ahead of it.
    if (tabItems(tab).isEmpty())
        return;
    if (tab == Tab::Originals)
        releaseNextOriginals();
    else if (tab == Tab::Refined)
        releaseNextRefined();
}

// Recommended pictures and those awaiting retouch are left out because the refreshes show them
// whole.
bool ManageImagePageState::tabHasMore(Tab tab) const {
    switch (tab) {
    case Tab::Originals:
        return hasMore(Stage::Unprocessed) || hasMore(Stage::Picked);
    case Tab::Picked:
        return false;
    case Tab::Refined:
        break;
    }
    return hasMore(Stage::Refined);
}

QCoro::Task<void> ManageImagePageState::readPublicRefinedPics() {
    const QPointer<ManageImagePageState> self(this);
    auto task = m_services.orders.displayedRefinedPics(m_orderId);
    const std::optional<QList<RefinedPicListData>> list = co_await task;
    // A failed read keeps the list from before, so labels do not vanish because of one bad
    // request.
    if (!self || !list)
        co_return;
    m_publicRefinedPics = *list;
    emit labelsChanged();
}

QCoro::Task<void> ManageImagePageState::readLifePhoto() {
    const QPointer<ManageImagePageState> self(this);
    auto task = m_services.orders.lifePhoto(m_orderId);
    std::optional<RefinedPicListData> photo = co_await task;
    if (!self || !photo)
        co_return;
    m_lifePhoto = std::move(photo);
    emit labelsChanged();
}

QCoro::Task<void> ManageImagePageState::readReworkLimit() {
    const QPointer<ManageImagePageState> self(this);
    auto task = m_services.orders.reworkLimit(m_orderId);
    const std::optional<int> limit = co_await task;
    if (!self || !limit)
        co_return;
    m_reworkLimit = *limit;
    emit stateChanged();
}

QCoro::Task<void> ManageImagePageState::readQuota() {
    const QPointer<ManageImagePageState> self(this);
    auto task = m_services.orders.serviceLimit(m_orderId);
    const std::optional<ServiceLimitData> limit = co_await task;
    // On failure both numbers keep their previous values, and confirmRefine() goes on checking
    // against the old quota.
    if (!self || !limit)
        co_return;
    m_includedRefines = limit->originalLimit;
    m_refineQuota = limit->retouchQuota();
    emit stateChanged();
}

QCoro::Task<void> ManageImagePageState::setPhase(int phase) {
    // The local phase follows whether or not the backend takes the update, and at once, so the
    // next recorded upload of a batch asks for no second update.
    m_sellerPhase = phase;
    auto task = m_services.orders.updatePhases(m_orderId, phase);
    co_await task;
}

// Compares the buyer's phase with the pictures on the page and moves the order on when the next
// stage has some. One call advances one step at most: an order awaiting selection that has both
// picked and retouched pictures goes to awaiting retouching, and a further check would take it on.
QCoro::Task<void> ManageImagePageState::checkOrderPhase() {
    const QPointer<ManageImagePageState> self(this);
    auto task = m_services.orders.phases(m_orderId);
    const std::optional<OnlyOrderPhaseData> phases = co_await task;
    if (!self || !phases)
        co_return;
    // Stored even when no step is due, since onOriginalRecorded() and the retouched side decide by
    // it.
    m_sellerPhase = phases->sellerPhaseSort;
    std::optional<int> next;
    if (phases->buyerPhaseSort == OrderPhase::awaitingOriginals && !shown(Stage::Unprocessed).isEmpty())
        next = OrderPhase::awaitingSelection;
    else if (phases->buyerPhaseSort == OrderPhase::awaitingSelection && !shown(Stage::ToRefine).isEmpty())
        next = OrderPhase::awaitingRetouching;
    else if (phases->buyerPhaseSort == OrderPhase::awaitingRetouching && !shown(Stage::Refined).isEmpty())
        next = OrderPhase::retouchedDelivered;
    if (next) {
        auto update = setPhase(*next);
        co_await update;
    }
}

// ---- stage moves ----

QCoro::Task<bool> ManageImagePageState::runMoves(QList<netdisk::MoveItem> moves) {
    auto task = m_services.disk.moveFiles(m_diskAccessToken, std::move(moves));
    co_return co_await task;
}

// A move of several steps may have done some of them, so the lists are read again from the disk
// instead of being rolled back here.
QCoro::Task<void> ManageImagePageState::moveFailed() {
    m_services.events.showErrorToast(kMoveFailed);
    // What the folders hold now decides what is shown.
    auto task = readFolders();
    co_await task;
}

void ManageImagePageState::moveEntry(QList<BaiduImageFile> &from, QList<BaiduImageFile> &to,
                                     const BaiduImageFile &picture) {
    // Matches by file id because the caller has already given the picture its new path.
    from.removeIf([&picture](const BaiduImageFile &entry) { return entry.file.fsId == picture.file.fsId; });
    to.append(picture);
}

// Moves pictures between stages on the disk and then in the lists. An argument left empty means no
// change of that kind. The pictures are taken by value since the coroutine rewrites their paths
// after each step. Returns true when every needed step was done, also when there was nothing to
// move, and false when a move failed or the page closed meanwhile.
QCoro::Task<bool> ManageImagePageState::editOriginalPicStatus(QList<BaiduImageFile> pictures,
                                                              std::optional<bool> isRecommended,
                                                              std::optional<bool> isPicked,
                                                              std::optional<bool> isBought) {
    const QPointer<ManageImagePageState> self(this);
    // A picture without an original cannot move; nothing moves then.
    if (std::any_of(pictures.begin(), pictures.end(), [](const BaiduImageFile &p) { return !p.oriFile; })) {
        m_services.events.showErrorToast(kMoveFailed);
        co_return false;
    }
    struct Step {
        Stage to;
    };
    QList<Step> steps;
    // Turns the request into target stages. Withdrawing a recommendation or a pick leads back to
    // Unprocessed. A confirmed purchase goes through Picked to ToRefine, so the plain pick step is
    // skipped then to avoid doing it twice.
    if (isRecommended)
        steps.append({*isRecommended ? Stage::Recommended : Stage::Unprocessed});
    if (isPicked && !isBought.value_or(false))
        steps.append({*isPicked ? Stage::Picked : Stage::Unprocessed});
    if (isBought.value_or(false)) {
        steps.append({Stage::Picked});
        steps.append({Stage::ToRefine});
    }
    for (const Step &step : steps) {
        QList<netdisk::MoveItem> moves;
        QList<std::optional<Stage>> fromStages;
        for (const BaiduImageFile &picture : pictures) {
            // Read from the present path in every step. An unprocessed picture being confirmed
            // starts the first step from Unprocessed and the second from Picked, because its path
            // was rewritten in between.
            const std::optional<Stage> from = compressedStageOf(folderOf(picture.file.path));
            fromStages.append(from);
            // Already there (a pick being confirmed): nothing to move in this step.
            if (from == step.to)
                continue;
            const QString name = fileNameOf(picture.file.path);
            // Original and compressed copy go in the same request and into the same stage of their
            // own variant, which keeps the pair together for the next listing.
            moves.append(
                {picture.oriFile->path, stageFolder(BaiduDiskManager::originalVariant, step.to), name});
            moves.append(
                {picture.file.path, stageFolder(BaiduDiskManager::compressedVariant, step.to), name});
        }
        // Every picture is in the target stage already, so the next step still has to run.
        if (moves.isEmpty())
            continue;
        auto moveTask = runMoves(moves);
        const bool moved = co_await moveTask;
        if (!self)
            co_return false;
        if (!moved) {
            // Stops at the first failure, so later steps do not run from a stage the picture has
            // not reached.
            auto failed = moveFailed();
            co_await failed;
            co_return false;
        }
        // Both files moved: the entries follow them, with the paths they now have.
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            BaiduImageFile &picture = pictures[i];
            const std::optional<Stage> from = fromStages.at(i);
            if (from == step.to)
                continue;
            const QString name = fileNameOf(picture.file.path);
            // Keeps the old path, which the shown list of the former stage still has; the lookup
            // below needs it.
            BaiduImageFile before = picture;
            picture.file.path = stageFolder(BaiduDiskManager::compressedVariant, step.to) + u'/' + name;
            // Both paths have to follow the files, or the next step would try to move them from
            // where they no longer are.
            picture.oriFile->path = stageFolder(BaiduDiskManager::originalVariant, step.to) + u'/' + name;
            if (from) {
                // Asked before the lists change, since the entry is removed from the shown list
                // just below.
                const bool wasShown = containsPath(shown(*from), before.file.path);
                moveEntry(m_images[index(*from)], m_images[index(step.to)], picture);
                mutableShown(*from).removeIf(
                    [&before](const BaiduImageFile &entry) { return entry.file.fsId == before.file.fsId; });
                // A picture that was not on screen normally stays hidden in its new stage and is
                // released there in its turn. ToRefine and Recommended are shown whole, so it goes
                // in there in any case.
                if (wasShown || step.to == Stage::ToRefine || step.to == Stage::Recommended)
                    mutableShown(step.to).append(picture);
            }
        }
    }
    // Done once after all steps, so the tabs do not show a picture halfway through its moves.
    rebuildOriginalsTab();
    rebuildPickedTab();
    emit stateChanged();
    co_return true;
}

QCoro::Task<void> ManageImagePageState::setRecommended(int row, bool recommended) {
    const BaiduImageFile *picture = pictureAt(Tab::Originals, row);
    if (!picture)
        co_return;
    // The picture is copied into the argument list, so the pointer into the rows is not needed
    // after the first wait.
    auto task = editOriginalPicStatus({*picture}, recommended, std::nullopt, std::nullopt);
    co_await task;
}

QCoro::Task<void> ManageImagePageState::setPicked(int row, bool picked) {
    const BaiduImageFile *picture = pictureAt(Tab::Originals, row);
    if (!picture)
        co_return;
    // A withdrawn pick goes to Unprocessed, also when the picture was recommended before it was
    // picked.
    auto task = editOriginalPicStatus({*picture}, std::nullopt, picked, std::nullopt);
    co_await task;
}

QCoro::Task<void> ManageImagePageState::confirmRefine(int row) {
    const QPointer<ManageImagePageState> self(this);
    const BaiduImageFile *found = pictureAt(Tab::Originals, row);
    if (!found)
        co_return;
    // The user may leave the dialog open while the rows are rebuilt, so the picture is copied and
    // not looked up by row afterwards.
    const BaiduImageFile picture = *found;
    // With a quota of 10 a ninth picture already shown still lets one more through, and a tenth
    // refuses it. Checked before the dialog, so the user is not asked about something that cannot
    // be done.
    if (shown(Stage::ToRefine).size() >= m_refineQuota) {
        m_services.events.showErrorToast(u"精修额度已满，请前往APP端付款扩容"_s);
        co_return;
    }
    auto confirmTask =
        m_services.desktop.confirm(u"确认精修后不可修改不可撤销，您确定选中该图用于精修吗？"_s);
    const bool confirmed = co_await confirmTask;
    if (!self || !confirmed)
        co_return;
    // The picked and the bought flag together lead through both stages; a picture already picked
    // skips the first.
    auto task = editOriginalPicStatus({picture}, std::nullopt, true, true);
    co_await task;
}

// ---- uploads ----

QCoro::Task<void> ManageImagePageState::uploadOriginals() {
    auto task = startUploads(m_pendingOriginalUploads, false);
    co_await task;
}

QCoro::Task<void> ManageImagePageState::uploadRefinedPic() {
    if (!m_refined)
        co_return;
    // The retouched side owns its list of pending uploads; the page runs the same steps on it as
    // on its own list.
    auto task = startUploads(m_refined->pendingRefinedUploads(), true);
    co_await task;
}

QCoro::Task<void> ManageImagePageState::startUploads(ObservableList<BGUploadDataModel> &pending,
                                                     bool refined) {
    const QPointer<ManageImagePageState> self(this);
    const QString buyerName = m_orderInfo ? m_orderInfo->buyerName : QString();
    auto pickTask = m_services.desktop.pickUploads(pending, m_diskAccessToken, buyerName, m_orderId, refined);
    QList<TransfersModel> tasks = co_await pickTask;
    if (!self)
        co_return;
    // Covers a dialog closed without a choice as well as one that yields no task.
    if (pending.value().isEmpty() || tasks.isEmpty()) {
        m_services.events.showErrorToast(u"尚未选择图片"_s);
        co_return;
    }
    // The queue runs the batch on its own; what each finished upload means comes back through
    // the recorder's signals, also for retries.
    runFor(&m_services.transfers, m_services.transfers.startUploadTask(std::move(tasks)));
}

void ManageImagePageState::onOriginalRecorded(qint64 orderId, const std::optional<BaiduImageFile> &picture,
                                              const TransfersModel &task) {
    // The recorder reports uploads of every order, so those of other orders are dropped here.
    if (orderId != m_orderId)
        return;
    // The pending entry is recognised by the local path it was uploaded from and leaves the list
    // even when no picture came with the signal.
    m_pendingOriginalUploads.update([&task](QList<BGUploadDataModel> &list) {
        list.removeIf([&task](const BGUploadDataModel &entry) { return entry.filePath == task.path; });
    });
    // A retried upload can report a path that is already listed. A new picture goes into both
    // lists, but the tab's rows wait for the refresh at the end of the batch.
    if (picture && !containsPath(images(Stage::Unprocessed), picture->file.path)) {
        m_images[index(Stage::Unprocessed)].append(*picture);
        mutableShown(Stage::Unprocessed).append(*picture);
    }
    emit stateChanged();
    // Applies to the first recorded picture of an order still awaiting originals; setPhase()
    // changes m_sellerPhase at once, so the following ones skip this.
    if (m_sellerPhase == OrderPhase::awaitingOriginals)
        runFor(this, setPhase(OrderPhase::awaitingSelection));
}

QCoro::Task<void> ManageImagePageState::onOriginalBatchDone(qint64 orderId) {
    if (orderId != m_orderId)
        co_return;
    const QPointer<ManageImagePageState> self(this);
    auto task = checkOrderPhase();
    co_await task;
    // The batch's pictures are counted already; the refresh lists them.
    if (!self)
        co_return;
    auto refresh = refreshOriginalPage();
    co_await refresh;
}

// ---- downloads ----

std::optional<TransfersModel> ManageImagePageState::downloadRecord(const BaiduImageFile &picture,
                                                                   bool fullResolution, bool refinedSide,
                                                                   const QString &folder) const {
    if (fullResolution && !picture.oriFile)
        return std::nullopt;
    const CloudDiskFile &file = fullResolution ? *picture.oriFile : picture.file;
    // The disk names the file; it is saved directly inside the chosen folder or not at all.
    const QString savePath = netdisk::safeLocalPath(folder, fileNameOf(file.path));
    if (savePath.isEmpty())
        return std::nullopt;
    // The id carries the file id of the other copy. For order 42 with compressed file 7 and
    // original 9, the full download is "42-7-false" and the sample "42-9-false", so both can be
    // queued side by side.
    const qint64 idFsId = fullResolution ? picture.file.fsId : (picture.oriFile ? picture.oriFile->fsId : 0);
    const QString name = fileNameOf(file.path);
    TransfersModel record;
    record.id = QString::number(m_orderId) + u'-' + QString::number(idFsId) + u"-false"_s;
    record.isBaiduDisk = true;
    record.orderId = m_orderId;
    record.title = name;
    record.path = file.path;
    record.compressedImgUrl = file.path;
    record.savePath = savePath;
    record.status = TransferStatus::waiting;
    record.imgSize = 1;
    record.imgWidth = 1;
    record.imgHeight = 1;
    record.imgSent = 0;
    // Milliseconds times 1,000, so the text holds microseconds.
    record.modifyTime = QString::number(Clock::instance().nowMs() * 1000);
    record.isUpload = false;
    BaiduTransferTask baiduTask;
    baiduTask.accessToken = m_diskAccessToken;
    baiduTask.orderDirName = orderDirName();
    baiduTask.isRefinedPic = refinedSide;
    // onDownloadFinished() finds the picture again by the id of this file, so it has to be the
    // copy actually fetched.
    baiduTask.mediaItem = file;
    record.baiduTask = baiduTask;
    // Only the sample is marked for a watermark.
    record.needWatermark = !fullResolution;
    return record;
}

// Starts the whole queue of one side, 0 for originals and 1 for retouched pictures. Of three
// queued pictures, one lacking its original, a full download starts two and reports one skipped.
// Started pictures stay queued until onDownloadFinished() removes them.
void ManageImagePageState::startDownloads(int side, bool fullResolution, const QString &folder) {
    QList<TransfersModel> records;
    QList<BaiduImageFile> kept;
    int withoutOriginal = 0;
    int unusableName = 0;
    QList<BaiduImageFile> &queue = m_downloads[side];
    for (const BaiduImageFile &picture : std::as_const(queue)) {
        if (std::optional<TransfersModel> record =
                downloadRecord(picture, fullResolution, side == 1, folder)) {
            records.append(*record);
            kept.append(picture);
        } else if (fullResolution && !picture.oriFile) {
            ++withoutOriginal;
        } else {
            ++unusableName;
        }
    }
    // What cannot be fetched leaves the queue, and the user learns how many.
    queue = kept;
    if (withoutOriginal > 0)
        m_services.events.showErrorToast(QString::number(withoutOriginal) + u"张图片没有原图，已跳过"_s);
    if (unusableName > 0)
        m_services.events.showErrorToast(QString::number(unusableName) + u"张图片的文件名无法保存，已跳过"_s);
    if (records.isEmpty())
        return;
    const QPointer<ManageImagePageState> self(this);
    // Taken out as a reference of its own, because the callback may run when the page, and
    // m_services with it, is gone. The toast appears only while the page exists.
    AppEvents &events = m_services.events;
    const qint64 sellerId = m_orderInfo ? m_orderInfo->sellerId : 0;
    auto run = m_services.transfers.startDownloadTask(
        records,
        [self, &events]() -> QCoro::Task<void> {
            if (self)
                events.showSuccessToast(u"下载完成"_s);
            co_return;
        },
        {}, sellerId);
    // Like uploads, the downloads belong to the transfer list and continue without the page.
    runFor(&m_services.transfers, std::move(run));
}

void ManageImagePageState::downloadOriginalPic(bool fullResolution, const QString &folder) {
    startDownloads(0, fullResolution, folder);
}

void ManageImagePageState::downloadRefinedPic(bool fullResolution, const QString &folder) {
    startDownloads(1, fullResolution, folder);
}

void ManageImagePageState::onDownloadFinished(const TransfersModel &task) {
    if (task.orderId != m_orderId || !task.baiduTask || !task.baiduTask->mediaItem)
        return;
    const qint64 fsId = task.baiduTask->mediaItem->fsId;
    const int side = task.baiduTask->isRefinedPic.value_or(false) ? 1 : 0;
    // The finished file is the original or the compressed copy depending on the resolution, so
    // either id identifies the queued picture.
    m_downloads[side].removeIf([fsId](const BaiduImageFile &picture) {
        return picture.file.fsId == fsId || (picture.oriFile && picture.oriFile->fsId == fsId);
    });
}

QCoro::Task<void> ManageImagePageState::downloadFromMenu(Tab tab, int row, bool fullResolution) {
    const QPointer<ManageImagePageState> self(this);
    const BaiduImageFile *found = pictureAt(tab, row);
    if (!found || tab == Tab::Picked)
        co_return;
    const BaiduImageFile picture = *found;
    auto chooseTask = m_services.desktop.chooseSaveFile(kSaveTitle, fileNameOf(picture.file.path));
    const std::optional<QString> chosen = co_await chooseTask;
    if (!self || !chosen)
        co_return;
    const int side = tab == Tab::Refined ? 1 : 0;
    // Queued only after a place was chosen, so a cancelled dialog leaves nothing behind.
    m_downloads[side].append(picture);
    m_services.desktop.showDownloadToast();
    // Just the folder of the chosen path is used; the file keeps the name it has on the disk.
    startDownloads(side, fullResolution, QFileInfo(*chosen).absolutePath());
}

QCoro::Task<void> ManageImagePageState::downloadSelection(bool fullResolution) {
    const QPointer<ManageImagePageState> self(this);
    // The tab on show decides: on "精修" its selected retouched pictures, never the originals
    // selected on "原图".
    const int side = m_currentTab == Tab::Refined ? 1 : 0;
    // On the originals tab, recommended and unprocessed pictures are taken. Picks are listed on
    // that tab too but are not part of this download.
    const QList<Stage> stages =
        side == 1 ? QList<Stage>{Stage::Refined} : QList<Stage>{Stage::Recommended, Stage::Unprocessed};
    QStringList taken;
    for (const Stage stage : stages) {
        for (const BaiduImageFile &picture : shown(stage)) {
            if (isSelected(picture)) {
                m_downloads[side].append(picture);
                taken.append(selectionId(picture));
            }
        }
    }
    // The pictures are in the queue now, so their marks are cleared before the dialog opens. If it
    // is cancelled they stay queued and go along with the next download of this side.
    m_selection.deselect(taken);
    // Tests the queue and not the selection, so pictures left from a cancelled dialog are enough
    // to go on.
    if (m_downloads[side].isEmpty()) {
        m_services.events.showErrorToast(u"请先选择要下载的图片"_s);
        co_return;
    }
    auto chooseTask = m_services.desktop.chooseFolder(kSaveTitle);
    const std::optional<QString> folder = co_await chooseTask;
    if (!self || !folder)
        co_return;
    m_services.desktop.showDownloadToast();
    startDownloads(side, fullResolution, *folder);
}

// ---- the retouched side ----

class ManageImagePageState::RefinedHost final : public RefinedPicturesHost {
public:
    explicit RefinedHost(ManageImagePageState &state)
        : m_state(state) {}

    qint64 orderId() const override { return m_state.orderId(); }
    QString orderDirName() const override { return m_state.orderDirName(); }
    int reworkLimit() const override { return m_state.reworkLimit(); }
    int sellerPhase() const override { return m_state.sellerPhase(); }
    QCoro::Task<void> updatePhases(int phase) override { return m_state.setPhase(phase); }
    void addRefined(const BaiduImageFile &picture) override {
        const int refined = index(Stage::Refined);
        // The same path reported twice must not produce two entries.
        if (containsPath(m_state.m_images[refined], picture.file.path))
            return;
        // The newest picture goes to the front. The tab's rows are left alone until the next
        // refresh, as with uploaded originals.
        m_state.m_images[refined].prepend(picture);
        m_state.mutableShown(Stage::Refined).prepend(picture);
        emit m_state.stateChanged();
    }
    void replaceRefined(const QString &oldPath, const BaiduImageFile &picture) override {
        // The rows are edited as a copy of what the tab holds instead of being rebuilt from the
        // shown list, which would bring in added pictures that still wait for a refresh. The
        // replaced picture keeps its position in all three lists, and an unknown path changes no
        // entry.
        QList<BaiduImageFile> tabRows = m_state.tabItems(Tab::Refined);
        for (QList<BaiduImageFile> *list :
             {&m_state.m_images[index(Stage::Refined)], &m_state.mutableShown(Stage::Refined), &tabRows})
            std::replace_if(
                list->begin(), list->end(),
                [&](const BaiduImageFile &entry) { return entry.file.path == oldPath; }, picture);
        m_state.m_tabs[size_t(Tab::Refined)].replaceRows(std::move(tabRows));
        emit m_state.stateChanged();
    }
    QCoro::Task<void> refreshRefinedTab() override { return m_state.refreshRefinedPage(); }
    QCoro::Task<void> checkOrderPhase() override { return m_state.checkOrderPhase(); }

private:
    ManageImagePageState &m_state;
};

// Defined here, where RefinedHost is complete.
ManageImagePageState::~ManageImagePageState() = default;

// The page does not take ownership. Until this is called, signals about retouched uploads are
// ignored and the related menu entries do nothing.
void ManageImagePageState::setRefinedPictures(RefinedPictures *refined) {
    m_refined = refined;
}

// Made on first use and owned by the page, so repeated calls return the same host and the
// reference is valid for as long as the page lives.
RefinedPicturesHost &ManageImagePageState::refinedHost() {
    if (!m_refinedHost)
        m_refinedHost = std::make_unique<RefinedHost>(*this);
    return *m_refinedHost;
}
