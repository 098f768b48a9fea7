/*
 * Stores the authorisation as a JSON object and rebuilds it when read.
 */
#include "services/constantData/constantBaiduDiskAuth.h"

#include "services/storage/storage.h"

QCoro::Task<std::optional<BaiduDiskAuthData>> ConstantBaiduDiskAuth::getData() {
    const std::optional<QJsonValue> stored = Storage::instance().getData(storageKey);
    // A value of another type is treated like a missing one, without a log entry.
    if (!stored || !stored->isObject())
        co_return std::nullopt;
    co_return BaiduDiskAuthData::fromJson(*stored);
}

QCoro::Task<bool> ConstantBaiduDiskAuth::setData(BaiduDiskAuthData data) {
    co_return co_await Storage::instance().setData(storageKey, data.toJson());
}
