#pragma once

#include "models/upload/bgUploadDataModel.h"
#include "provider/workspace/refinedHistory.h"
#include "services/baiduDisk/baiduImageFile.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppEvents;
class BaiduDiskManager;
class WorkspaceChat;

// What the retouched pictures need of the cloud disk besides their history folders.
class RefinedDisk : public RefinedHistoryDisk {
public:
    // The picture's local copy (cached or downloaded); nothing when it cannot be had.
    virtual QCoro::Task<std::optional<QString>> download(netdisk::CloudDiskFile file) = 0;
    // Uploads `localFile` with its compressed copy into "已精修" of the order under `fileName`;
    // the new picture, nothing on failure.
    virtual QCoro::Task<std::optional<BaiduImageFile>> uploadRefined(QString localFile, QString orderDirName,
                                                                     QString fileName) = 0;
    // True only when every item moved.
    virtual QCoro::Task<bool> moveFiles(QList<netdisk::MoveItem> moves) = 0;
};

// The seller's cloud disk through one BaiduDiskManager.
class ManagerRefinedDisk final : public RefinedDisk {
public:
    explicit ManagerRefinedDisk(std::shared_ptr<BaiduDiskManager> manager);

    QCoro::Task<QList<netdisk::CloudDiskFile>> listFolder(QString path) override;
    QCoro::Task<QList<netdisk::CloudDiskFile>> listPictures(QString path, int limit) override;
    QCoro::Task<bool> createFolder(QString path) override;
    QCoro::Task<std::optional<QString>> download(netdisk::CloudDiskFile file) override;
    QCoro::Task<std::optional<BaiduImageFile>> uploadRefined(QString localFile, QString orderDirName,
                                                             QString fileName) override;
    QCoro::Task<bool> moveFiles(QList<netdisk::MoveItem> moves) override;

private:
    ManagerRefinedHistoryDisk m_history;
    std::shared_ptr<BaiduDiskManager> m_manager;
};

// The dialogs and pickers of the retouched side (widgets: implemented in composition/).
class RefinedDesktop {
public:
    virtual ~RefinedDesktop() = default;

    // Picture files chosen by the user; empty when cancelled.
    virtual QCoro::Task<QStringList> pickPictures() = 0;
    // The image editor on `localFile`; the file it saved at `savePath`, nothing when closed
    // without saving.
    virtual QCoro::Task<std::optional<QString>> editImage(QString localFile, QString savePath) = 0;
    // The blocking progress dialog with its ring and `text`, until closeProgress().
    virtual void showProgress(QString text) = 0;
    virtual void closeProgress() = 0;
    // A dialog titled `title` with `text` and one button.
    virtual QCoro::Task<void> showAlert(QString title, QString text, QString button) = 0;
    virtual QCoro::Task<void> showSimpleAlert(QString text) = 0;
    virtual QCoro::Task<bool> confirm(QString text) = 0;
    virtual void showUploadToast() = 0;
    virtual QCoro::Task<void> showHistory(RefinedHistoryState &history, int reworkLimit) = 0;
    // Where the editor saves the marked-up picture.
    virtual QString temporaryFolder() const = 0;
};

// The workspace the retouched pictures live in: its order, its lists and its phase.
class RefinedPicturesHost {
public:
    virtual ~RefinedPicturesHost() = default;

    virtual qint64 orderId() const = 0;
    virtual QString orderDirName() const = 0;
    virtual int reworkLimit() const = 0;
    virtual int sellerPhase() const = 0;
    // Updates both phases of the order.
    virtual QCoro::Task<void> updatePhases(int phase) = 0;
    // A new retouched picture at the front of the shown and the whole list.
    virtual void addRefined(const BaiduImageFile &picture) = 0;
    // `picture` in place of the one at `oldPath` in both lists.
    virtual void replaceRefined(const QString &oldPath, const BaiduImageFile &picture) = 0;
    virtual QCoro::Task<void> refreshRefinedTab() = 0;
    virtual QCoro::Task<void> checkOrderPhase() = 0;
};

// The retouched side of an order's workspace, without widgets: uploads arriving from the queue,
// the buyer's rework request, the photographer's replacement, the history and the buyer's
// display choices. Every earlier version moves into the picture's history folders of both trees;
// a version is only moved away once its successor is on the disk, so a failure never leaves a
// picture without a current version.
class RefinedPictures : public QObject {
    Q_OBJECT
public:
    struct Services {
        RefinedPicturesHost &host;
        RefinedDisk &disk;
        RefinedDesktop &desktop;
        WorkspaceChat &chat;
        AppEvents &events;
    };
    RefinedPictures(Services services, QObject *parent = nullptr);

    // "@MLRD#" + order id.
    static QString groupId(qint64 orderId);
    // "申请重修（剩余N次）" for the picture.
    static QString reworkEntryText(const BaiduImageFile &picture, int reworkLimit);

    // One retouched upload of the queue finished: `path` is the local file it came from.
    void onSingleRefineImgUploaded(qint64 orderId, const QString &path, const BaiduImageFile &picture);
    // The queue's batch of retouched uploads for `orderId` is done, `count` of them new: the toast
    // and the tab's refresh when any are new, and the phase check (the chat message is the
    // transfer recorder's).
    QCoro::Task<void> onRefinedBatchDone(qint64 orderId, int count);
    // Pictures picked for upload and not yet uploaded.
    ObservableList<BGUploadDataModel> &pendingRefinedUploads() { return m_pendingRefinedUploads; }

    QCoro::Task<void> editAndUpdateRefinedImg(BaiduImageFile picture);
    QCoro::Task<void> _handleEditedImage(QString editedFile, BaiduImageFile picture, QString baseName);
    QCoro::Task<bool> reloadRefinedImg(BaiduImageFile picture);
    QCoro::Task<bool> getRefinedHistory(netdisk::CloudDiskFile current);
    QCoro::Task<void> showRefinedPicHistory(BaiduImageFile picture);
    // "设为人生照片": asks "一次拍摄只能选定一张人生照片，确定选中该张照片吗？"; the answer changes nothing
    // yet.
    QCoro::Task<bool> setLifePhoto();

    RefinedHistoryState &history() { return m_history; }

private:
    // Moves the compressed copy and the original of `picture` into their history folders.
    static QList<netdisk::MoveItem> historyMoves(const BaiduImageFile &picture);
    QCoro::Task<void> say(QString text);

    Services m_services;
    RefinedHistoryState m_history;
    ObservableList<BGUploadDataModel> m_pendingRefinedUploads;
    bool m_phaseRaised = false;
};
