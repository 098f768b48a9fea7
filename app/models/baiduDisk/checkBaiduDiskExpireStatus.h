#pragma once

#include "models/baiduDisk/baiduDiskAuthData.h"
#include "models/common/replyEnvelope.h"

#include <QJsonObject>

#include <optional>

// The status endpoint's "data" carries exactly the five members of the kept authorisation, with
// the same keys and types, so one record serves both.
using CheckBaiduDiskExpireStatus = BaiduDiskAuthData;

// The status endpoint's reply. "exdata" must be null.
struct CheckBaiduDiskExpireStatusModel : ReplyModel<CheckBaiduDiskExpireStatus> {
    // nullopt when a member is missing or mistyped; `error` names it.
    static std::optional<CheckBaiduDiskExpireStatusModel> fromJson(const QJsonObject &json,
                                                                   QString *error = nullptr);
};
