#pragma once

#include "utils/observable.h"

#include "netdisk/netdiskTypes.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class BaiduDiskManager;

// What the history of retouched pictures needs of the cloud disk. Paths are absolute disk paths.
class RefinedHistoryDisk {
public:
    virtual ~RefinedHistoryDisk() = default;

    // The entries of one folder, not recursive; empty when the listing failed.
    virtual QCoro::Task<QList<netdisk::CloudDiskFile>> listFolder(QString path) = 0;
    // The pictures directly in `path`, at most `limit`.
    virtual QCoro::Task<QList<netdisk::CloudDiskFile>> listPictures(QString path, int limit) = 0;
    virtual QCoro::Task<bool> createFolder(QString path) = 0;
};

// The history folders on the seller's cloud disk through one BaiduDiskManager.
class ManagerRefinedHistoryDisk final : public RefinedHistoryDisk {
public:
    explicit ManagerRefinedHistoryDisk(std::shared_ptr<BaiduDiskManager> manager);

    QCoro::Task<QList<netdisk::CloudDiskFile>> listFolder(QString path) override;
    QCoro::Task<QList<netdisk::CloudDiskFile>> listPictures(QString path, int limit) override;
    QCoro::Task<bool> createFolder(QString path) override;

private:
    std::shared_ptr<BaiduDiskManager> m_manager;
};

// The versions of one retouched picture the history dialog shows, and which of them the others
// are compared with. Entry 0 is the current version, entries 1… the earlier ones of `history`.
// `compareIndex` -1 chooses the current version, i ≥ 0 the earlier version history[i].
class RefinedHistoryState : public QObject {
    Q_OBJECT
public:
    static constexpr int historyListLimit = 100;

    explicit RefinedHistoryState(QObject *parent = nullptr);

    // Reads the earlier versions of `current` from its history folder, creating the folder when
    // it is missing. False when it could not be created: the earlier `history` stays if it was
    // this picture's.
    QCoro::Task<bool> getRefinedHistory(RefinedHistoryDisk &disk, netdisk::CloudDiskFile current);

    const netdisk::CloudDiskFile &current() const { return m_current; }
    const ObservableList<netdisk::CloudDiskFile> &history() const { return m_history; }
    const Observable<int> &compareIndex() const { return m_compareIndex; }
    void setVersions(netdisk::CloudDiskFile current, QList<netdisk::CloudDiskFile> history);

    // The current version precedes the earlier ones; with none earlier the list is empty.
    int entryCount() const { return m_history.value().isEmpty() ? 0 : int(m_history.value().size()) + 1; }
    const netdisk::CloudDiskFile &entry(int row) const;
    // The version every entry is compared with; the current one when `compareIndex` names none.
    const netdisk::CloudDiskFile &comparison() const;
    bool isComparison(int row) const;
    void chooseComparison(int row);

    // "单图重修次数不超过" + limit + "次".
    static QString title(int reworkLimit);

private:
    netdisk::CloudDiskFile m_current;
    ObservableList<netdisk::CloudDiskFile> m_history;
    Observable<int> m_compareIndex{0};
};
