#pragma once

#include "netdisk/netdiskClient.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>
#include <optional>

class TypeRegistry;

// Makes every cloud-disk client of the run: on the disk's endpoints, over one shared access
// manager (so that connections to the disk are reused by all of them), and knows the account's
// membership level, which sets the part size of chunked uploads.
class CloudDiskClients {
public:
    // Endpoints from the deployment settings, read again for every client made.
    CloudDiskClients();
    // Fixed endpoints; JSON calls through `api` when one is given (tests).
    explicit CloudDiskClients(netdisk::Endpoints endpoints, std::shared_ptr<netdisk::ApiTransport> api = {});
    ~CloudDiskClients();
    CloudDiskClients(const CloudDiskClients &) = delete;
    CloudDiskClients &operator=(const CloudDiskClients &) = delete;

    // The run's instance.
    static CloudDiskClients &from(TypeRegistry &shared);

    std::shared_ptr<netdisk::Client> make(const QString &accessToken);

    // 0 ordinary, 1 VIP, 2 super VIP; written when the account's level has been read.
    int vipType() const { return m_vipType; }
    void setVipType(int vipType) { m_vipType = vipType; }
    qint64 partSize() const { return netdisk::partSizeForVipType(m_vipType); }

private:
    netdisk::Endpoints endpoints();

    std::optional<netdisk::Endpoints> m_fixed;
    netdisk::Wire m_wire;
    QList<QSslCertificate> m_trustedExtra;
    int m_vipType = 0;
};
