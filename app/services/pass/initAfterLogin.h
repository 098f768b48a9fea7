#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

// Makes the user who just signed in the current one and starts the chat service for them.
class InitAfterLogin {
public:
    static QCoro::Task<void> init(qint64 userId);
};
