#include "services/init/initAppConfig.h"

#include "config.h"
#include "models/init/appConfigData.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantAppConfig.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/logger/loggerManager.h"
#include "services/secure/decryptServe.h"
#include "services/settings/deploymentSettings.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

bool logError(const QString &error) {
    LoggerManager::instance().error(u"InitAppConfig initEncrypt error: "_s + error);
    return false;
}

QCoro::Task<void> loadSession() {
    co_await ConstantUserId::getData();
    co_await TokenService::getData();
}

} // namespace

QCoro::Task<bool> InitAppConfig::initEncrypt() {
    const bool fresh = co_await applyConfiguration();
    // The session does not depend on the configuration: whatever became of it, the signed-in
    // user's id and token are loaded, or nobody would read the id for the rest of the run.
    co_await loadSession();
    co_return fresh;
}

QCoro::Task<bool> InitAppConfig::applyConfiguration() {
    if (DeploymentSettings::configKey().isEmpty())
        LoggerManager::instance().warning(
            u"InitAppConfig initEncrypt: 部署设置中没有可用的 configKey，无法解密配置"_s);
    QVariantMap query;
    query.insert(u"app"_s, u"quorv"_s);
    // The reply's token is not used: this call runs before the session is loaded.
    const BackendOutcome outcome =
        co_await BackendClient::shared().get(path, query, BackendClient::Renewal::Never);
    QString error;

    if (outcome.succeeded()) {
        const QJsonValue data = outcome.data();
        if (!data.isString())
            co_return logError(u"data 不是文本"_s);
        const std::optional<QString> plaintext = DecryptServe::decryptAES(data.toString(), &error);
        if (!plaintext)
            co_return logError(error);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(plaintext->toUtf8(), &parseError);
        if (!document.isObject())
            co_return logError(u"解密后的配置不是JSON对象"_s);
        const std::optional<AppConfigData> config = AppConfigData::fromJson(document.object(), &error);
        if (!config)
            co_return logError(error);
        if (!ConstConfig::setAppConfig(*config, &error))
            co_return logError(error);
        // Not awaited: start-up goes on while the cache is written.
        [[maybe_unused]] auto caching = ConstantAppConfig::setData(*config);
        LoggerManager::instance().info(u"InitAppConfig initEncrypt: 已获取并应用最新配置"_s);
        co_return true;
    }

    const std::optional<AppConfigData> cached = co_await ConstantAppConfig::getData(&error);
    if (cached) {
        if (!ConstConfig::setAppConfig(*cached, &error))
            co_return logError(error);
    } else if (!error.isEmpty()) {
        co_return logError(error);
    }
    if (cached)
        LoggerManager::instance().warning(u"InitAppConfig initEncrypt: 获取配置失败，已使用上次的配置"_s);
    else
        LoggerManager::instance().warning(u"InitAppConfig initEncrypt: 获取配置失败，且没有缓存的配置"_s);
    co_return false;
}
