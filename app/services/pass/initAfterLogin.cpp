#include "services/pass/initAfterLogin.h"

#include "services/constantData/constantUserId.h"
#include "services/init/initTxim.h"

QCoro::Task<void> InitAfterLogin::init(qint64 userId, TximCore &chat) {
    // Sign-in has stored the id already; the chat start-up reads it from memory.
    ConstantUserId::setCurrentUserId(userId);
    InitTxim txim(chat);
    QCoro::Task<void> starting = txim.initIMSDKAndAddIMListeners();
    co_await starting;
}
