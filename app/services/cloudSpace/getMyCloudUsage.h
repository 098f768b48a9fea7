#pragma once

#include "models/cloudSpace/cloudSpaceInfoModel.h"

#include <QCoro/QCoroTask>

#include <optional>

// The space the signed-in user's works take; absent on any failure (no reply, a refusal, a reply
// that does not decode), and the caller then skips whatever it would compare.
class GetMyCloudUsage {
public:
    static QCoro::Task<std::optional<CloudSpaceInfoData>> call();
};
