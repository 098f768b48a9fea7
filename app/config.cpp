/*
 * Keeps one process-wide set of configuration values that is either absent or complete. The
 * getters fall back to their initial values while it is absent, and setAppConfig replaces it as a
 * whole only after validation.
 */
#include "config.h"

#include "models/init/appConfigData.h"
#include "services/settings/deploymentSettings.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
struct Applied {
    qint64 tximAppId = 0;
    QString encrypt;
    QString cdnReferer;
};
std::optional<Applied> &applied() {
    static std::optional<Applied> values;
    return values;
}
} // namespace

qint64 ConstConfig::tximAppId() {
    return applied() ? applied()->tximAppId : 0;
}

QString ConstConfig::encrypt() {
    return applied() ? applied()->encrypt : DeploymentSettings::initialSigningSalt();
}

std::optional<QString> ConstConfig::cdnReferer() {
    if (!applied())
        return std::nullopt;
    // Once a configuration is applied, an empty referer is returned as an empty string, not as an
    // absent value.
    return applied()->cdnReferer;
}

bool ConstConfig::setAppConfig(const AppConfigData &config, QString *error) {
    static const QRegularExpression decimal(u"^[+-]?[0-9]+$"_s);
    bool ok = decimal.match(config.tximAppId()).hasMatch();
    // Matching the pattern does not prove the range: 9223372036854775808 is all digits but exceeds
    // 64 bits, so toLongLong clears `ok`.
    const qint64 appId = ok ? config.tximAppId().toLongLong(&ok) : 0;
    if (!ok) {
        if (error)
            *error = u"TximAppId 不是整数: %1"_s.arg(config.tximAppId());
        return false;
    }
    applied() = Applied{appId, config.encrypt(), config.cdnReferer()};
    return true;
}

void ConstConfig::reset() {
    applied().reset();
}
