#pragma once

#include "accountPublisher.h"
#include "core/sandboxModule.h"

#include <memory>

// Sign-in (text-message codes and passwords), device registration, profiles with their media,
// and the client release per platform with its signed installer. Builds on the users module.
//
// Backend endpoints:
//   POST mobileapp/user/pass/post_login_code        {"phone"}             public
//   POST mobileapp/user/pass/post_verify_code       {"phone","code"}      public, new session
//   POST mobileapp/user/pass/post_login_password    {"phone","password"}  public, new session
//   POST mobileapp/user/pass/post_login_device_info {device record}       session
//   GET  mobileapp/user/user_info/get_my_user_info  ?user_id=             session
//   GET  mobileapp/settings/version/get_latest_version ?platform=&user_id= public
// Files: /sandbox-media/account/<name> (avatars, watermarks), /sandbox-downloads/<platform>/<file>
// and <file>.sig (installers and their detached signatures).
// Helpers: GET /sandbox/sms?phone=, POST /sandbox/sms/expire, GET /sandbox/account/devices?user_id=,
// POST /sandbox/account/release.
class AccountModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("account"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    bool start(SandboxContext &context) override;
    QVariantMap clientSettings(const SandboxContext &context) const override;
    QJsonObject dumpState(SandboxContext &context) const override;

private:
    void registerSignIn(Router &router);
    void registerProfile(Router &router);
    void registerReleases(Router &router);
    void registerHelpers(Router &router);
    HttpResponse serveDownload(const HttpRequest &request, SandboxContext &context) const;

    std::unique_ptr<AccountPublisher> m_publisher;
};
