#pragma once

#include <QString>

#include <optional>

class AppConfigData;

// The configuration values in use for the whole process. Until setAppConfig has run they hold
// the initial values: no chat application id (0), the deployment's initial signing salt, and no
// referer.
class ConstConfig {
public:
    static qint64 tximAppId();
    // The request-signing salt.
    static QString encrypt();
    // The "referer" request header; absent until a configuration is applied.
    static std::optional<QString> cdnReferer();

    // Applies `config`: "TximAppId" must be a decimal integer (optional sign, digits only, 64-bit);
    // otherwise nothing changes and false is returned with the reason in `error`.
    static bool setAppConfig(const AppConfigData &config, QString *error = nullptr);

    // Back to the initial values (tests; a new process).
    static void reset();
};
