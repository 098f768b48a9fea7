#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The phone number last used to ask for a sign-in code, stored under "MyConstantPhone".
class ConstantPhoneService {
public:
    // nullopt when nothing (or something other than a text) is stored.
    static QCoro::Task<std::optional<QString>> getData();
    static QCoro::Task<void> setData(QString phone);
};
