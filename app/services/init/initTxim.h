#pragma once

#include <QCoro/QCoroTask>

// Start-up of the chat service for the signed-in user (and again after each sign-in).
class InitTxim {
public:
    // Initialises the chat client, installs its listeners and, with a stored session, signs the
    // user in. Failures are shown by the chat service's own notices; start-up goes on.
    QCoro::Task<void> initIMSDKAndAddIMListeners();
};
