#pragma once

#include "models/init/appConfigData.h"

#include <QCoro/QCoroTask>

#include <optional>

// The last good application configuration, kept under "AppConfig" (a credential entry) so that a
// start without network still has one. Written by every successful fetch, never deleted.
class ConstantAppConfig {
public:
    static inline const QString storageKey = QStringLiteral("AppConfig");

    // The cached record; nullopt when nothing is cached or the entry does not decode (`error`
    // then says why, empty when simply absent).
    static QCoro::Task<std::optional<AppConfigData>> getData(QString *error = nullptr);
    static QCoro::Task<bool> setData(AppConfigData config);
};
