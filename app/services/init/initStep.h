#pragma once

#include <QCoro/QCoroTask>

// Start-up steps of the chat screens.
class InitStep {
public:
    // Gives the chat screens the client's theme.
    static QCoro::Task<void> setTheme();
};
