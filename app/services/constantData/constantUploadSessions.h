#pragma once

#include "netdisk/netdiskTypes.h"

#include <QJsonObject>
#include <QString>

// The open chunked uploads of the transfer queue, kept under "TransferUploadSessions" beside the
// list (the records' stored form stays as it is): per cloud-disk path the upload id, what the
// file was (size, part size, whole-file MD5) and the parts the disk acknowledged. A session older
// than the disk keeps one (a day) is dropped when met.
class ConstantUploadSessions : public netdisk::UploadSessionStore {
public:
    static inline const QString storageKey = QStringLiteral("TransferUploadSessions");
    static constexpr qint64 lifetimeMs = 24LL * 60 * 60 * 1000;

    static ConstantUploadSessions &instance();

    std::optional<netdisk::UploadSession> find(const QString &remotePath) override;
    void save(const netdisk::UploadSession &session) override;
    void remove(const QString &remotePath) override;

private:
    // The stored sessions still alive.
    static QJsonObject load();
    static void store(const QJsonObject &sessions);
};
