#pragma once

#include "models/baiduDisk/checkBaiduDiskExpireStatus.h"

#include <QCoro/QCoroTask>

#include <optional>

class BackendClient;

// Fetches the signed-in user's cloud-disk authorisation from the backend and keeps it: in
// GlobalData for this run and under "BaiduDiskAuth" for the next.
class BaiduDiskAuthService {
public:
    // `client` must outlive the calls.
    explicit BaiduDiskAuthService(BackendClient &client);

    // The authorisation of a successful reply; nullopt otherwise (nothing kept changes then).
    QCoro::Task<std::optional<CheckBaiduDiskExpireStatus>> checkExpireStatus();

private:
    BackendClient &m_client;
};
