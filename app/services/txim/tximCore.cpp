#include "services/txim/tximCore.h"

#include "im/imConversationManager.h"
#include "im/imFriendshipManager.h"

#include "provider/chat/loginUserInfo.h"
#include "provider/common/appEvents.h"
#include "services/settings/deploymentSettings.h"
#include "utils/taskUtils.h"
#include "utils/typeRegistry.h"

#include <QPointer>

TximCore::TximCore(im::ImManager &sdk, AppEvents &events, LoginUserInfo &loginUserInfo, QObject *parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_events(events)
    , m_loginUserInfo(loginUserInfo) {}

TximCore &TximCore::from(TypeRegistry &shared) {
    return shared.getOr<TximCore>([&shared] {
        im::ImManager &sdk = shared.get<im::ImManager>();
        AppEvents &events = shared.get<AppEvents>();
        LoginUserInfo &loginUserInfo = shared.getOr<LoginUserInfo>(
            [&sdk] { return std::make_unique<LoginUserInfo>(sdk, DeploymentSettings::defaultAvatars()); });
        return std::make_unique<TximCore>(sdk, events, loginUserInfo);
    });
}

TximCore::~TximCore() {
    replace(m_sdkListener, {});
    replace(m_conversationListener, {});
    replace(m_friendshipListener, {});
}

void TximCore::replace(QList<QMetaObject::Connection> &connections, QList<QMetaObject::Connection> fresh) {
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections = std::move(fresh);
}

QCoro::Task<bool> TximCore::init(qint64 appId, im::ImManager::Options options, TximSdkListener listener,
                                 Callback callback, ProfileRefresh profileRefresh) {
    const QPointer<TximCore> self(this);
    m_callback = std::move(callback);
    m_profileRefresh = std::move(profileRefresh);
    // Handlers left unset are not called.
    const auto call = [](const std::function<void()> &handler) {
        return [handler] {
            if (handler)
                handler();
        };
    };
    QList<QMetaObject::Connection> connections{
        connect(&m_sdk, &im::ImManager::connectSuccess, this, call(listener.onConnectSuccess)),
        connect(&m_sdk, &im::ImManager::kickedOffline, this, call(listener.onKickedOffline)),
        connect(&m_sdk, &im::ImManager::userSigExpired, this, call(listener.onUserSigExpired)),
        connect(&m_sdk, &im::ImManager::selfInfoUpdated, this,
                [handler = listener.onSelfInfoUpdated](const im::ImUserFullInfo &profile) {
                    if (handler)
                        handler(profile);
                }),
    };
    replace(m_sdkListener, std::move(connections));
    QCoro::Task<bool> initialising = m_sdk.initSDK(appId, std::move(options));
    const bool ready = co_await initialising;
    co_return ready &&self;
}

QCoro::Task<void> TximCore::login(QString userID, QString userSig) {
    auto loggingIn = whileAlive(this, m_sdk.login(userID, userSig));
    const std::optional<im::ImResult<void>> result = co_await loggingIn;
    if (!result)
        co_return;
    if (!result->ok()) {
        notify({TximCallbackInfo::Type::apiError, result->code, result->desc, {}});
        co_return;
    }
    if (m_profileRefresh) {
        QCoro::Task<void> refresh = m_profileRefresh();
        co_await refresh;
    }
}

void TximCore::notify(const TximCallbackInfo &info) const {
    if (m_callback)
        m_callback(info);
}

void TximCore::setConversationListener(std::function<void(int)> onTotalUnreadChanged) {
    replace(m_conversationListener,
            {connect(&m_sdk.conversationManager(), &im::ImConversationManager::totalUnreadMessageCountChanged,
                     this, std::move(onTotalUnreadChanged))});
}

void TximCore::setFriendshipListener(
    std::function<void(const QList<im::ImFriendApplication> &)> onFriendApplicationListAdded) {
    replace(m_friendshipListener,
            {connect(&m_sdk.friendshipManager(), &im::ImFriendshipManager::friendApplicationListAdded, this,
                     std::move(onFriendApplicationListAdded))});
}

void TximCore::setTheme(const TximKitTheme &theme) {
    if (m_theme == theme)
        return;
    m_theme = theme;
    emit themeChanged();
}
