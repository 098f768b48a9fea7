#include "services/init/initTxim.h"

#include "config.h"
#include "globalData.h"
#include "im/imManager.h"
#include "models/txim/userSigModel.h"
#include "provider/chat/loginUserInfo.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/logger/loggerManager.h"
#include "services/pass/logout.h"
#include "services/settings/deploymentSettings.h"
#include "services/txim/toastUtils.h"
#include "utils/console.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString userSigPath = u"mobileapp/common/usersig/get_user_sig"_s;
constexpr int atAllUnsupportedCode = 10004;

im::ImManager::Options sdkOptions() {
    im::ImManager::Options options;
    options.serviceUrl = DeploymentSettings::chatServiceUrl();
    // The deployment's own CA counts only for the hosts it was given for, like everywhere else.
    if (DeploymentSettings::extraCaHosts().contains(options.serviceUrl.host().toLower()))
        options.caCertificates = DeploymentSettings::extraCaCertificates();
    return options;
}

} // namespace

InitTxim::InitTxim(TximCore &core)
    : m_core(core) {}

QString InitTxim::chatUserId(qint64 userId) {
    return u"txim"_s + QString::number(userId);
}

QCoro::Task<void> InitTxim::initIMSDKAndAddIMListeners() {
    // The kit's own look only until the client gives it its theme: a later pass (after sign-in)
    // must not undo that.
    if (!m_core.theme())
        m_core.setTheme(TximKitTheme::builtInDefault());

    QString userSig;
    if (ConstantUserId::currentUserId() >= 1) {
        QCoro::Task<std::optional<QString>> request = getUserSig();
        const std::optional<QString> sig = co_await request;
        if (sig)
            userSig = *sig;
        else
            Console::line(u"Failed to get user sig"_s);
    }
    if (m_initialized)
        co_return;

    const QPointer<TximCore> core(&m_core);
    TximCore::Callback callback = [events = &m_core.events()](const TximCallbackInfo &info) {
        onKitCallback(*events, info);
    };
    // The core calls it and outlives it.
    TximCore::ProfileRefresh profileRefresh = [owner = &m_core]() -> QCoro::Task<void> {
        return InitTxim(*owner).getLoginUserInfo();
    };
    // Arguments named first: GCC 12 mishandles temporaries inside co_await expressions.
    im::ImManager::Options options = sdkOptions();
    TximSdkListener listener = sdkListener();
    QCoro::Task<bool> init = m_core.init(ConstConfig::tximAppId(), std::move(options), std::move(listener),
                                         std::move(callback), std::move(profileRefresh));
    const bool ready = co_await init;
    if (!core)
        co_return;
    if (!ready) {
        ToastUtils(m_core.events()).toast(u"即时通信 SDK初始化失败"_s);
        co_return;
    }

    const qint64 userId = ConstantUserId::currentUserId();
    if (!TokenService::currentToken().value_or(QString()).isEmpty() && userId != 0) {
        // Not awaited: a refusal reaches the kit callback, a success refreshes the profile.
        m_core.login(chatUserId(userId), userSig);
        // The listeners go in once the SDK has answered; the login may still be running.
        QCoro::Task<im::ImResult<QString>> loginUser = m_core.sdk().getLoginUser();
        co_await loginUser;
        if (!core)
            co_return;
        _addUnreadMsgListener();
        _addFriendshipListener();
    }
    m_initialized = true;
}

TximSdkListener InitTxim::sdkListener() {
    TximCore *core = &m_core;
    TximSdkListener listener;
    listener.onConnectSuccess = [] { ToastUtils::log(u"即时通信服务连接成功"_s); };
    // The instance that installed the listener is long gone when the service reports.
    listener.onKickedOffline = [core] { InitTxim(*core).onKickedOffline(); };
    listener.onUserSigExpired = [core] { InitTxim(*core).onKickedOffline(); };
    listener.onSelfInfoUpdated = [core](const im::ImUserFullInfo &profile) {
        core->loginUserInfo().setLoginUserInfo(profile);
    };
    return listener;
}

QCoro::Task<std::optional<QString>> InitTxim::getUserSig() {
    QCoro::Task<std::optional<qint64>> reading = ConstantUserId::getData();
    const std::optional<qint64> stored = co_await reading;
    if (!stored)
        LoggerManager::instance().error(u"读取用户 ID 失败"_s);
    const qint64 userId = stored.value_or(0);
    const QVariantMap query{{u"user_id"_s, chatUserId(userId)}};
    QCoro::Task<BackendOutcome> request = BackendClient::shared().get(userSigPath, query);
    const BackendOutcome outcome = co_await request;
    if (!outcome.succeeded() || !outcome.body)
        co_return std::nullopt;
    QString error;
    const std::optional<UserSigModel> model = UserSigModel::fromJson(*outcome.body, &error);
    if (!model) {
        LoggerManager::instance().error(u"获取即时通信签名失败："_s + error);
        co_return std::nullopt;
    }
    co_return model->data.sig;
}

QCoro::Task<void> InitTxim::getLoginUserInfo() {
    // Only the core is used, never this instance: profile refreshes run on a temporary one.
    const QPointer<TximCore> core(&m_core);
    im::ImManager &sdk = m_core.sdk();
    QCoro::Task<im::ImResult<QString>> asking = sdk.getLoginUser();
    const im::ImResult<QString> loginUser = co_await asking;
    if (!core || !loginUser.ok())
        co_return;
    const QStringList ids{loginUser.data};
    QCoro::Task<im::ImResult<QList<im::ImUserFullInfo>>> fetching = sdk.getUsersInfo(ids);
    const im::ImResult<QList<im::ImUserFullInfo>> profiles = co_await fetching;
    if (!core || !profiles.ok() || profiles.data.isEmpty())
        co_return;
    core->loginUserInfo().setLoginUserInfo(profiles.data.first());
}

QCoro::Task<void> InitTxim::onKickedOffline() {
    AppEvents &events = m_core.events();
    events.showErrorToast(u"您的账号已在其他设备登录"_s);
    // The chat session outlives sign-out: a user who already signed out keeps the sign-in page
    // as it is.
    if (ConstantUserId::currentUserId() == 0)
        co_return;
    Logout logout(events);
    QCoro::Task<void> signingOut = logout.call();
    co_await signingOut;
}

void InitTxim::onKitCallback(AppEvents &events, const TximCallbackInfo &info) {
    const ToastUtils toast(events);
    switch (info.type) {
    case TximCallbackInfo::Type::info:
        toast.toast(info.infoRecommendText);
        return;
    case TximCallbackInfo::Type::apiError:
        LoggerManager::instance().warning(
            u"即时通信操作失败：%1（错误码 %2）"_s.arg(info.errorMsg).arg(info.errorCode));
        if (info.errorCode == atAllUnsupportedCode && info.errorMsg.contains(u"not support @all"_s)) {
            toast.toast(u"当前群组不支持@全体成员"_s);
            return;
        }
        // Cancelled or superseded operations: nothing the user needs to hear.
        if (info.errorCode == -1 || info.errorCode == -4)
            return;
        toast.toast(info.errorMsg.isEmpty() ? QString::number(info.errorCode) : info.errorMsg);
        return;
    case TximCallbackInfo::Type::other:
        LoggerManager::instance().warning(u"即时通信通知："_s + info.errorMsg);
        return;
    }
}

void InitTxim::_addUnreadMsgListener() {
    m_core.setConversationListener([](int totalUnreadCount) {
        GlobalData::instance().tximTotalUnreadMessageCount.set(totalUnreadCount);
    });
}

void InitTxim::_addFriendshipListener() {
    AppEvents *events = &m_core.events();
    m_core.setFriendshipListener([events](const QList<im::ImFriendApplication> &applications) {
        GlobalData::instance().tximTotalUnreadFriendApplicationCount.set(int(applications.size()));
        events->showFriendRequestNotice();
    });
}
