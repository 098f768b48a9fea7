/*
 * Takes a retouched picture from one version to the next: the new file is uploaded, the old ones
 * move into their history folders, the host's lists switch to the new picture and the order's chat
 * group is told. The buyer's edit and the photographer's replacement share that sequence and
 * differ in where the new file comes from and how progress is shown. Queue results for an order
 * other than the host's are ignored. The coroutines can still be suspended when the object is
 * destroyed, so those that need members after a wait test a QPointer first.
 */
#include "provider/workspace/refinedPictures.h"

#include "models/order/orderPhaseData.h"
#include "provider/common/appEvents.h"
#include "provider/workspace/refinedVersions.h"
#include "provider/workspace/workspaceChat.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/logger/loggerManager.h"
#include "utils/taskUtils.h"

#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

// m_history is declared before m_manager, so it copies the pointer before the move empties the
// parameter. Swapping the two members would hand m_history a null manager.
ManagerRefinedDisk::ManagerRefinedDisk(std::shared_ptr<BaiduDiskManager> manager)
    : m_history(manager)
    , m_manager(std::move(manager)) {}

QCoro::Task<QList<netdisk::CloudDiskFile>> ManagerRefinedDisk::listFolder(QString path) {
    return m_history.listFolder(std::move(path));
}

QCoro::Task<QList<netdisk::CloudDiskFile>> ManagerRefinedDisk::listPictures(QString path, int limit) {
    return m_history.listPictures(std::move(path), limit);
}

QCoro::Task<bool> ManagerRefinedDisk::createFolder(QString path) {
    return m_history.createFolder(std::move(path));
}

QCoro::Task<std::optional<QString>> ManagerRefinedDisk::download(netdisk::CloudDiskFile file) {
    // The coroutine holds its own reference, so the manager outlives the download even if this
    // disk object is destroyed during the wait.
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto fetching = manager->getBaiduDiskFile(std::move(file));
    co_return co_await fetching;
}

QCoro::Task<std::optional<BaiduImageFile>>
ManagerRefinedDisk::uploadRefined(QString localFile, QString orderDirName, QString fileName) {
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto uploading = manager->uploadOrderImage(BaiduImageDirType::refined, std::move(localFile),
                                               std::move(orderDirName), std::move(fileName));
    co_return co_await uploading;
}

QCoro::Task<bool> ManagerRefinedDisk::moveFiles(QList<netdisk::MoveItem> moves) {
    const std::shared_ptr<BaiduDiskManager> manager = m_manager;
    auto moving = manager->moveFile(std::move(moves));
    co_return co_await moving;
}

RefinedPictures::RefinedPictures(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services) {}

QString RefinedPictures::groupId(qint64 orderId) {
    return u"@MLRD#"_s + QString::number(orderId);
}

QString RefinedPictures::reworkEntryText(const BaiduImageFile &picture, int reworkLimit) {
    return u"申请重修（剩余"_s +
           QString::number(RefinedVersions::remainingReworks(picture.file.path, reworkLimit)) + u"次）"_s;
}

QList<netdisk::MoveItem> RefinedPictures::historyMoves(const BaiduImageFile &picture) {
    QList<netdisk::MoveItem> moves;
    // Each file's folder is derived from its own path, so the compressed copy and the original
    // land in separate history folders, each beside its source and under its old name.
    const auto intoHistory = [&moves](const netdisk::CloudDiskFile &file) {
        moves.append(
            {file.path, RefinedVersions::historyFolderPath(file.path), QFileInfo(file.path).fileName()});
    };
    intoHistory(picture.file);
    // Without an original the list has a single move.
    if (picture.oriFile)
        intoHistory(*picture.oriFile);
    return moves;
}

QCoro::Task<void> RefinedPictures::say(QString text) {
    // The send's result is dropped, so callers carry on whether or not the message went out.
    auto sending = m_services.chat.sendGroupMessage(groupId(m_services.host.orderId()), std::move(text));
    co_await sending;
}

void RefinedPictures::onSingleRefineImgUploaded(qint64 orderId, const QString &path,
                                                const BaiduImageFile &picture) {
    if (orderId != m_services.host.orderId())
        return;
    // Entries are matched by local path, so a file queued twice loses both entries at once.
    m_pendingRefinedUploads.update([&path](QList<BGUploadDataModel> &list) {
        list.removeIf([&path](const BGUploadDataModel &entry) { return entry.filePath == path; });
    });
    m_services.host.addRefined(picture);
    // Raised once: the next upload may arrive before the backend has answered the first update.
    if (m_services.host.sellerPhase() == OrderPhase::awaitingRetouching && !m_phaseRaised) {
        m_phaseRaised = true;
        runFor(this, m_services.host.updatePhases(OrderPhase::retouchedDelivered));
    }
}

QCoro::Task<void> RefinedPictures::onRefinedBatchDone(qint64 orderId, int count) {
    if (orderId != m_services.host.orderId())
        co_return;
    // The order's group heard of the batch from the transfer recorder, which also counts the
    // uploads that end while no workspace is open; a batch that delivered nothing says nothing.
    if (count > 0) {
        m_services.events.showSuccessToast(u"图片已全部上传"_s);
        // The batch's pictures are counted already; the refresh lists them on the tab.
        runFor(this, m_services.host.refreshRefinedTab());
    }
    // Runs for an empty batch too; only the toast and the refresh depend on `count`.
    auto checking = m_services.host.checkOrderPhase();
    co_await checking;
}

QCoro::Task<void> RefinedPictures::editAndUpdateRefinedImg(BaiduImageFile picture) {
    // Turns null when this object is destroyed during a wait; after that no member may be touched.
    const QPointer<RefinedPictures> self(this);
    // Both refusals come before the download, so a picture that cannot be reworked costs no
    // transfer and opens no editor.
    if (!RefinedVersions::canRequestRework(picture.file.path, m_services.host.reworkLimit())) {
        m_services.events.showErrorToast(u"该图片已达重修上限"_s);
        co_return;
    }
    if (!picture.oriFile) {
        m_services.events.showErrorToast(u"原图缺失，请重试"_s);
        co_return;
    }
    auto fetching = m_services.disk.download(picture.file);
    const std::optional<QString> local = co_await fetching;
    if (!self)
        co_return;
    if (!local) {
        m_services.events.showErrorToast(u"图片获取失败，请重试"_s);
        co_return;
    }
    const QString name = QFileInfo(picture.file.path).fileName();
    // The saved file's name becomes the name on the disk, and so carries the rework count: a.jpg
    // is saved as a_edit.jpg, which raises the count from 1 to 2.
    const QString savePath = m_services.desktop.temporaryFolder() + u'/' + RefinedVersions::editedName(name);
    auto editing = m_services.desktop.editImage(*local, savePath);
    const std::optional<QString> edited = co_await editing;
    // Closing the editor without saving ends the request silently, with the disk and the lists
    // unchanged.
    if (!self || !edited)
        co_return;
    auto handling = _handleEditedImage(*edited, std::move(picture), QFileInfo(name).completeBaseName());
    co_await handling;
}

QCoro::Task<void> RefinedPictures::_handleEditedImage(QString editedFile, BaiduImageFile picture,
                                                      QString baseName) {
    const QPointer<RefinedPictures> self(this);
    // Taken before the first wait so that the progress dialog can still be closed once this object
    // is gone; the desktop itself must outlive the coroutine.
    RefinedDesktop &desktop = m_services.desktop;
    desktop.showProgress(u"图片同步中..."_s);
    auto uploading = m_services.disk.uploadRefined(editedFile, m_services.host.orderDirName(),
                                                   QFileInfo(editedFile).fileName());
    const std::optional<BaiduImageFile> uploaded = co_await uploading;
    if (!self) {
        desktop.closeProgress();
        co_return;
    }
    if (!uploaded) {
        // The blocking progress dialog has to go before the alert, which waits for the user.
        desktop.closeProgress();
        auto alert = desktop.showAlert(u"同步失败"_s, u"请检查网络连接"_s, u"确定"_s);
        co_await alert;
        co_return;
    }
    // Moved only after the upload succeeded, so a failed upload leaves the old version in place.
    auto moving = m_services.disk.moveFiles(historyMoves(picture));
    const bool moved = co_await moving;
    if (!self) {
        desktop.closeProgress();
        co_return;
    }
    // A failed move is only logged: the new version is already on the disk, so the lists still
    // switch to it.
    if (!moved)
        LoggerManager::instance().error(u"重修前的版本未能移入历史修改: "_s + picture.file.path);
    // The lists are searched by the old path, which `picture` still holds after the move.
    m_services.host.replaceRefined(picture.file.path, *uploaded);
    auto sending = say(u"我想要重修这张图："_s + baseName + u"，要求已上传请及时查看。"_s);
    co_await sending;
    if (!self) {
        desktop.closeProgress();
        co_return;
    }
    // Awaited here, unlike in reloadRefinedImg, so the progress dialog stays up until the tab is
    // refreshed.
    auto refreshing = m_services.host.refreshRefinedTab();
    co_await refreshing;
    desktop.closeProgress();
}

QCoro::Task<bool> RefinedPictures::reloadRefinedImg(BaiduImageFile picture) {
    const QPointer<RefinedPictures> self(this);
    auto picking = m_services.desktop.pickPictures();
    const QStringList files = co_await picking;
    if (!self || files.isEmpty())
        co_return false;
    if (!picture.oriFile) {
        LoggerManager::instance().error(u"重新上传精修图失败:"_s + u"图片没有原图 "_s + picture.file.path);
        co_return false;
    }
    m_services.desktop.showUploadToast();
    // The new version goes up first: the current one moves into history only once it has a
    // successor, so a failed upload leaves the disk as it was.
    const QString newName = RefinedVersions::reloadedName(QFileInfo(picture.file.path).fileName());
    auto uploading = m_services.disk.uploadRefined(files.first(), m_services.host.orderDirName(), newName);
    const std::optional<BaiduImageFile> uploaded = co_await uploading;
    if (!self)
        co_return false;
    if (!uploaded) {
        auto alert = m_services.desktop.showSimpleAlert(u"上传失败，请检查网络连接"_s);
        co_await alert;
        co_return false;
    }
    auto moving = m_services.disk.moveFiles(historyMoves(picture));
    const bool moved = co_await moving;
    if (!self)
        co_return false;
    if (!moved)
        LoggerManager::instance().error(u"重新上传精修图失败:"_s + u"旧版本未能移入历史修改 "_s +
                                        picture.file.path);
    m_services.host.replaceRefined(picture.file.path, *uploaded);
    runFor(this, m_services.host.refreshRefinedTab());
    m_services.events.showSuccessToast(u"重新上传成功"_s);
    auto sending = say(u"我更新了1张精修图"_s);
    co_await sending;
    // True means the new version was uploaded; a failed move or chat message does not change it.
    co_return true;
}

QCoro::Task<bool> RefinedPictures::getRefinedHistory(netdisk::CloudDiskFile current) {
    const QPointer<RefinedPictures> self(this);
    auto reading = m_history.getRefinedHistory(m_services.disk, std::move(current));
    const bool read = co_await reading;
    if (self && !read)
        m_services.events.showErrorToast(u"创建历史修改文件夹失败"_s);
    // `read` is a local, so it can be returned even when this object is gone.
    co_return read;
}

QCoro::Task<void> RefinedPictures::showRefinedPicHistory(BaiduImageFile picture) {
    const QPointer<RefinedPictures> self(this);
    auto reading = getRefinedHistory(picture.file);
    // The result is not checked: after a failed read the error toast appears and the dialog still
    // opens on what m_history holds.
    co_await reading;
    if (!self)
        co_return;
    auto showing = m_services.desktop.showHistory(m_history, m_services.host.reworkLimit());
    co_await showing;
}

QCoro::Task<bool> RefinedPictures::setLifePhoto() {
    auto asking = m_services.desktop.confirm(u"一次拍摄只能选定一张人生照片，确定选中该张照片吗？"_s);
    co_return co_await asking;
}
