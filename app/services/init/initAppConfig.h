#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Start-up step: fetch, decrypt and apply the application configuration, cache it, and load the
// signed-in user's id and session token into memory.
class InitAppConfig {
public:
    static inline const QString path = QStringLiteral("mobileapp/init/app_config/get_encrypted_app_config");

    // True when a fresh configuration was fetched and applied. Without a reply (or with a
    // non-zero "code") the cached configuration is applied when there is one and the result is
    // false. A payload that does not decrypt or decode is logged as an error, changes nothing
    // (neither the values in use nor the cache) and gives false. The signed-in user's id and
    // session token are loaded in every case.
    static QCoro::Task<bool> initEncrypt();

private:
    // Fetches, decrypts and applies the configuration, or falls back to the cache.
    static QCoro::Task<bool> applyConfiguration();
};
