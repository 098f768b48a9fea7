#pragma once

#include "im/imManager.h"
#include "im/imTypes.h"
#include "models/txim/tximKitTheme.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppEvents;
class LoginUserInfo;
class TypeRegistry;

// A notice of the chat kit for the client: an informational text to show, the failure of an
// operation the kit ran (code and text), or anything else (kept for the log).
struct TximCallbackInfo {
    enum class Type { info, apiError, other };
    Type type = Type::other;
    int errorCode = 0;
    QString errorMsg;
    QString infoRecommendText;
};

// What the client wants to hear of the chat SDK's connection and of its own profile.
struct TximSdkListener {
    std::function<void()> onConnectSuccess;
    std::function<void()> onKickedOffline;
    std::function<void()> onUserSigExpired;
    std::function<void(const im::ImUserFullInfo &profile)> onSelfInfoUpdated;
};

// The chat kit's core service, one for the run (in the shared TypeRegistry): it owns nothing but
// the kit's own state — the theme, the callback, the profile refresh — and the listeners the
// client installed on the SDK. Each listener kind is held once: installing it again (every
// start-up pass does) replaces the earlier one, so one SDK event is handled once however often
// the chat was started.
class TximCore : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const TximCallbackInfo &)>;
    using ProfileRefresh = std::function<QCoro::Task<void>()>;

    // All three must outlive the core.
    TximCore(im::ImManager &sdk, AppEvents &events, LoginUserInfo &loginUserInfo, QObject *parent = nullptr);
    ~TximCore() override;

    // The core of `shared`, made on first use together with the SDK and the shared LoginUserInfo
    // (avatars from the deployment settings) it works on.
    static TximCore &from(TypeRegistry &shared);

    im::ImManager &sdk() const { return m_sdk; }
    AppEvents &events() const { return m_events; }
    LoginUserInfo &loginUserInfo() const { return m_loginUserInfo; }

    // Initialises the SDK with `appId` and the service in `options`, installs `listener`
    // (replacing the one before), keeps `callback` for the kit's notices and `profileRefresh`
    // for after each login. True when the SDK is ready.
    QCoro::Task<bool> init(qint64 appId, im::ImManager::Options options, TximSdkListener listener,
                           Callback callback, ProfileRefresh profileRefresh);
    // Logs `userID` in. A refusal goes to the callback as an API error; success refreshes the
    // own profile.
    QCoro::Task<void> login(QString userID, QString userSig);
    // Passes a notice to the callback installed by init (nothing before).
    void notify(const TximCallbackInfo &info) const;

    // The unread total changed (the conversation listener's one event the client uses).
    void setConversationListener(std::function<void(int totalUnreadCount)> onTotalUnreadChanged);
    // Friend requests to the user were added; the list is every pending request.
    void setFriendshipListener(
        std::function<void(const QList<im::ImFriendApplication> &)> onFriendApplicationListAdded);

    // The theme the chat screens draw with; nothing until a theme was applied.
    const std::optional<TximKitTheme> &theme() const { return m_theme; }
    void setTheme(const TximKitTheme &theme);

signals:
    void themeChanged();

private:
    static void replace(QList<QMetaObject::Connection> &connections, QList<QMetaObject::Connection> fresh);

    im::ImManager &m_sdk;
    AppEvents &m_events;
    LoginUserInfo &m_loginUserInfo;
    Callback m_callback;
    ProfileRefresh m_profileRefresh;
    std::optional<TximKitTheme> m_theme;
    QList<QMetaObject::Connection> m_sdkListener;
    QList<QMetaObject::Connection> m_conversationListener;
    QList<QMetaObject::Connection> m_friendshipListener;
};
