#pragma once

#include <QCoro/QCoroTask>

// The cached profile entry "MyUserInfo". This client never writes it; sign-out removes what an
// earlier client left.
class ConstantMyUserInfoManager {
public:
    static QCoro::Task<void> removeData();
};
