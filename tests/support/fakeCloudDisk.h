#pragma once

#include "netdisk/netdiskTransport.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QUrlQuery;

// An in-memory cloud disk behind the clients' API transport, for deterministic tests of the
// cloud-disk services: a folder tree with fs_ids, folder listings (by name), picture listings
// (with or without sub-folders), folder creation by "rtype" (0 refuses an existing path with
// errno -8, otherwise a free name is taken) and moves with "ondup" "newcopy" (a clash takes a
// free name, a missing source is errno 12 with the item's -9) and the membership level.
//
// Per disk path (the folder listed, the path created, the source moved) a call can be refused
// with the disk's number, fail without an answer, or hang until release() (release before the
// disk goes). Every call is counted by its API method and path.
class FakeCloudDisk : public QObject, public netdisk::ApiTransport {
    Q_OBJECT
public:
    struct Entry {
        qint64 fsId = 0;
        QString path;
        bool isDir = false;
        qint64 size = 0;
        int category = 6; // 3 pictures; 6 folders and other files
    };

    FakeCloudDisk();
    ~FakeCloudDisk() override;

    // Folders and files with their missing parents; the entry at `path`.
    Entry addFolder(const QString &path);
    Entry addFile(const QString &path, qint64 size = 1024);
    std::optional<Entry> find(const QString &path) const;
    // Paths of everything under `folder` (not itself), sorted.
    QStringList pathsUnder(const QString &folder) const;

    void setVipType(int vipType) { m_vipType = vipType; }

    // Calls at `path` answer the disk's error `diskErrno`, no answer at all, or wait for release().
    // The membership level is read at the empty path.
    void refuse(const QString &path, int diskErrno) { m_faults[path] = {Fault::Refuse, diskErrno}; }
    void dropConnection(const QString &path) { m_faults[path] = {Fault::Drop, 0}; }
    void hang(const QString &path) { m_faults[path] = {Fault::Hang, 0}; }
    void clearFault(const QString &path) { m_faults.remove(path); }
    void release();
    int waiting() const { return m_waiting; }

    // Calls of an API method ("list", "imagelist", "create", "filemanager", "uinfo"), at `path` or at all.
    int calls(const QString &method, const QString &path) const {
        return m_calls.value(method + u'\n' + path);
    }
    int calls(const QString &method) const { return m_calls.value(method); }

    QCoro::Task<netdisk::ApiReply> send(netdisk::ApiRequest request) override;

signals:
    void released();

private:
    enum class Fault { Refuse, Drop, Hang };
    struct Scripted {
        Fault fault;
        int diskErrno;
    };

    netdisk::ApiReply answer(const QString &method, const QUrlQuery &query, const QUrlQuery &form);
    std::optional<int> refusal(const QString &path) const;
    Entry insert(const QString &path, bool isDir, qint64 size);
    void ensureParents(const QString &path);
    QString freeName(const QString &path) const;
    QList<Entry> children(const QString &folder) const;

    QMap<QString, Entry> m_entries; // by path
    qint64 m_nextFsId = 700'000'000'000'001;
    int m_vipType = 0;
    QHash<QString, Scripted> m_faults;
    QHash<QString, int> m_calls;
    int m_waiting = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
