/*
 * Caches the configuration as one JSON object and rebuilds it through AppConfigData when read.
 */
#include "services/constantData/constantAppConfig.h"

#include "services/storage/storage.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<AppConfigData>> ConstantAppConfig::getData(QString *error) {
    const std::optional<QJsonValue> stored = Storage::instance().getData(storageKey);
    if (!stored)
        co_return std::nullopt;
    // Checked before toObject(), which turns any other type into an empty object and would make a
    // wrong type look like a configuration without members.
    if (!stored->isObject()) {
        if (error)
            *error = u"缓存的配置不是JSON对象"_s;
        co_return std::nullopt;
    }
    co_return AppConfigData::fromMap(stored->toObject(), error);
}

QCoro::Task<bool> ConstantAppConfig::setData(AppConfigData config) {
    co_return co_await Storage::instance().setData(storageKey, config.toJson());
}
