/*
 * Loads the earlier versions of a retouched picture from its history folder on the cloud disk and
 * tracks which version is being compared. getRefinedHistory() lists the parent folder, then either
 * reads the history folder or creates it, and hands the outcome to setVersions(). Views address
 * the result by row, with row 0 as the current picture and row n as history item n - 1, whereas
 * m_compareIndex counts history items directly. The disk class only adapts paths and forwards to
 * the manager.
 */
#include "provider/workspace/refinedHistory.h"

#include "provider/workspace/refinedVersions.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "utils/taskUtils.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The manager takes paths below its app folder; listings give absolute ones.
QString belowAppFolder(const QString &absolute) {
    // The trailing slash keeps a sibling folder whose name merely begins with the app folder's
    // name from matching.
    const QString prefix = BaiduDiskManager::appFolder + u'/';
    return absolute.startsWith(prefix) ? absolute.mid(prefix.size()) : absolute;
}

} // namespace

ManagerRefinedHistoryDisk::ManagerRefinedHistoryDisk(std::shared_ptr<BaiduDiskManager> manager)
    : m_manager(std::move(manager)) {}

QCoro::Task<QList<netdisk::CloudDiskFile>> ManagerRefinedHistoryDisk::listFolder(QString path) {
    // The local copy keeps the manager alive while the listing is awaited, even if this object
    // goes away.
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto listing = manager->getFileList(belowAppFolder(path));
    co_return co_await listing;
}

QCoro::Task<QList<netdisk::CloudDiskFile>> ManagerRefinedHistoryDisk::listPictures(QString path, int limit) {
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto listing = manager->getImgList(limit, belowAppFolder(path), false);
    co_return co_await listing;
}

QCoro::Task<bool> ManagerRefinedHistoryDisk::createFolder(QString path) {
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto creating = manager->createFolder(belowAppFolder(path));
    co_return co_await creating;
}

RefinedHistoryState::RefinedHistoryState(QObject *parent)
    : QObject(parent) {}

QCoro::Task<bool> RefinedHistoryState::getRefinedHistory(RefinedHistoryDisk &disk,
                                                         netdisk::CloudDiskFile current) {
    const QString folderName = RefinedVersions::processHistoryFolderName(current.path);
    const QString parent = QFileInfo(current.path).path();
    const QString folder = RefinedVersions::historyFolderPath(current.path);
    auto listing = whileAlive(this, disk.listFolder(parent));
    const std::optional<QList<netdisk::CloudDiskFile>> entries = co_await listing;
    // An empty optional, unlike an empty list, means there is no result to apply, so the coroutine
    // leaves without touching a member.
    if (!entries)
        co_return false;
    const bool exists =
        std::any_of(entries->cbegin(), entries->cend(), [&](const netdisk::CloudDiskFile &entry) {
            // A plain file of the same name doesn't count as the history folder.
            return entry.isdir == 1 && QFileInfo(entry.path).fileName() == folderName;
        });
    if (exists) {
        auto reading = whileAlive(this, disk.listPictures(folder, historyListLimit));
        const std::optional<QList<netdisk::CloudDiskFile>> versions = co_await reading;
        if (!versions)
            co_return false;
        setVersions(std::move(current), *versions);
        co_return true;
    }
    auto creating = whileAlive(this, disk.createFolder(folder));
    const std::optional<bool> created = co_await creating;
    if (!created)
        co_return false;
    if (!*created) {
        // The earlier listing stays, but only a listing of this picture's own versions.
        const bool samePicture = RefinedVersions::historyFolderPath(m_current.path) == folder;
        setVersions(std::move(current), samePicture ? m_history.value() : QList<netdisk::CloudDiskFile>());
        co_return false;
    }
    // The folder was just created, so the history is empty and needs no second listing.
    setVersions(std::move(current), {});
    co_return true;
}

void RefinedHistoryState::setVersions(netdisk::CloudDiskFile current, QList<netdisk::CloudDiskFile> history) {
    m_current = std::move(current);
    m_history.update([&](QList<netdisk::CloudDiskFile> &versions) { versions = std::move(history); });
    // Every load selects the first history item again; with an empty history, index 0 names
    // nothing and comparison() falls back to the current picture.
    m_compareIndex.set(0);
}

const netdisk::CloudDiskFile &RefinedHistoryState::entry(int row) const {
    // Rows past the end give the last version: with 3 versions, row 7 becomes min(6, 2), which is
    // index 2.
    return row <= 0 ? m_current
                    : m_history.value().at(std::min<qsizetype>(row - 1, m_history.value().size() - 1));
}

const netdisk::CloudDiskFile &RefinedHistoryState::comparison() const {
    const int index = m_compareIndex.value();
    if (index < 0 || index >= m_history.value().size())
        return m_current;
    return m_history.value().at(index);
}

bool RefinedHistoryState::isComparison(int row) const {
    const int index = m_compareIndex.value();
    const bool namesHistory = index >= 0 && index < m_history.value().size();
    // Row 0 is the comparison whenever the index names no history item, matching the fallback in
    // comparison(). With index 1 and 3 versions, only row 2 is.
    return row == 0 ? !namesHistory : namesHistory && row - 1 == index;
}

void RefinedHistoryState::chooseComparison(int row) {
    if (row < 0 || row >= entryCount())
        return;
    // Row 0 stores -1, which stands for the current picture; row 3 stores 2.
    m_compareIndex.set(row - 1);
}

QString RefinedHistoryState::title(int reworkLimit) {
    return u"单图重修次数不超过%1次"_s.arg(reworkLimit);
}
