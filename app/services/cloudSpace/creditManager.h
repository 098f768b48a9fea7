#pragma once

#include "models/cloudSpace/cloudSpaceInfoModel.h"

#include <QCoro/QCoroTask>

#include <optional>

// The navigation frame's view of the user's storage: loads the usage and keeps the last answer
// for the run (absent until one came, and again after a failed load).
class CreditManager {
public:
    static QCoro::Task<std::optional<CloudSpaceInfoData>> getUserCloudSpace();
    static std::optional<CloudSpaceInfoData> lastCloudSpace();
};
