#pragma once

#include "services/txim/tximCore.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Start-up of the chat service for the signed-in user: at start and again, on a new instance,
// after each sign-in. Instances share nothing but the kit core (and through it the SDK).
class InitTxim {
public:
    // `core` must outlive the instance and everything it starts.
    explicit InitTxim(TximCore &core);

    // Initialises the SDK with the configuration's chat app id and, with a session, starts the
    // login of "txim" + user id with a fresh signature and installs the unread and friendship
    // listeners. Failures are told by the chat's own notices; start-up goes on. A second call on
    // the same instance only fetches the signature again.
    QCoro::Task<void> initIMSDKAndAddIMListeners();
    bool initialized() const { return m_initialized; }

    // The signed-in user's chat signature from the backend; nothing when the request fails, is
    // refused or the reply does not decode. A successful reply renews the session token.
    QCoro::Task<std::optional<QString>> getUserSig();
    // Stores the logged-in user's chat profile in the shared LoginUserInfo; nothing when the
    // SDK refuses either question.
    QCoro::Task<void> getLoginUserInfo();
    // The account was signed in elsewhere, or its signature expired: the notice, then sign-out.
    QCoro::Task<void> onKickedOffline();

    // What the kit's notices show: its recommended text for information; for failed operations
    // the text (or code), except the unsupported "@all" (a fixed text) and codes -1/-4 (silent).
    static void onKitCallback(AppEvents &events, const TximCallbackInfo &info);

    // The chat user id of a backend user: "txim" + the decimal id.
    static QString chatUserId(qint64 userId);

private:
    void _addUnreadMsgListener();
    void _addFriendshipListener();
    TximSdkListener sdkListener();

    TximCore &m_core;
    bool m_initialized = false;
};
