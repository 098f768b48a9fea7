/*
 * Keeps the last loaded storage usage in one process-wide optional: getUserCloudSpace() overwrites
 * it and lastCloudSpace() copies it out without a request.
 */
#include "services/cloudSpace/creditManager.h"

#include "services/cloudSpace/getMyCloudUsage.h"

namespace {
std::optional<CloudSpaceInfoData> &kept() {
    static std::optional<CloudSpaceInfoData> value;
    return value;
}
} // namespace

QCoro::Task<std::optional<CloudSpaceInfoData>> CreditManager::getUserCloudSpace() {
    std::optional<CloudSpaceInfoData> usage = co_await GetMyCloudUsage::call();
    // Assigned after a failed load too, so an outdated figure is not passed off as current.
    kept() = usage;
    co_return usage;
}

std::optional<CloudSpaceInfoData> CreditManager::lastCloudSpace() {
    return kept();
}
