#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

// Makes the user who just signed in the current one and starts the chat service for them.
class TximCore;

class InitAfterLogin {
public:
    // `chat`: the run's chat core; it must outlive the call.
    static QCoro::Task<void> init(qint64 userId, TximCore &chat);
};
