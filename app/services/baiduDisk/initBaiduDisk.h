#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class BackendClient;
class BaiduDiskManager;
class CloudDiskClients;

// The cloud disk's start-up when the navigation frame opens: fetch the user's authorisation,
// fall back to the one stored by an earlier run, and read the account's membership level.
class InitBaiduDisk {
public:
    // The manager made by `clients` for the stored authorisation (null when there was none); its
    // membership request is started, not awaited, and keeps the manager alive until it ends.
    static QCoro::Task<std::shared_ptr<BaiduDiskManager>> call(BackendClient &client,
                                                               CloudDiskClients &clients);
};
