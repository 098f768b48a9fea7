#pragma once

#include "netdisk/netdiskTypes.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The open chunked uploads of the transfer queue, kept under "TransferUploadSessions" beside the
// list (the records' stored form stays as it is): per cloud-disk path the upload id, what the
// file was (size, part size, whole-file MD5) and the parts the disk acknowledged. A session older
// than the disk keeps one (a day) is dropped when met.
//
// Uploads ask after every part, so the sessions are read once per opened store and then kept in
// memory, and every change is written on the store's storage thread: a write on the UI thread
// would wait for the lock while the storage thread commits the transfer list.
class ConstantUploadSessions : public netdisk::UploadSessionStore {
public:
    static inline const QString storageKey = QStringLiteral("TransferUploadSessions");
    static constexpr qint64 lifetimeMs = 24LL * 60 * 60 * 1000;

    static ConstantUploadSessions &instance();

    std::optional<netdisk::UploadSession> find(const QString &remotePath) override;
    void save(const netdisk::UploadSession &session) override;
    void remove(const QString &remotePath) override;

private:
    // The sessions still alive, read from the store when it was opened since the last call.
    QJsonObject &sessions();
    void store();

    QJsonObject m_sessions;
    std::optional<quint64> m_loadedFrom; // the store generation m_sessions was read from
};
