#include "services/baiduDisk/initBaiduDisk.h"

#include "globalData.h"
#include "services/baiduDisk/baiduDiskAuthService.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/constantData/constantBaiduDiskAuth.h"

namespace {
QCoro::Task<void> readVipType(std::shared_ptr<BaiduDiskManager> manager) {
    co_await manager->getVipInfo();
}
} // namespace

QCoro::Task<std::shared_ptr<BaiduDiskManager>> InitBaiduDisk::call(BackendClient &client,
                                                                   CloudDiskClients &clients) {
    BaiduDiskAuthService service(client);
    co_await service.checkExpireStatus();
    // Read whatever the check gave, so a record of an earlier run serves when the backend did
    // not answer.
    const std::optional<BaiduDiskAuthData> stored = co_await ConstantBaiduDiskAuth::getData();
    if (!stored)
        co_return std::shared_ptr<BaiduDiskManager>();
    GlobalData::instance().baiduDiskAuthData = *stored;
    auto manager = std::make_shared<BaiduDiskManager>(clients, stored->accessToken);
    readVipType(manager);
    co_return manager;
}
