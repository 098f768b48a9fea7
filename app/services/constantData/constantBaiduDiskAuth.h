#pragma once

#include "models/baiduDisk/baiduDiskAuthData.h"

#include <QCoro/QCoroTask>

#include <optional>

// The signed-in user's cloud-disk authorisation, kept under "BaiduDiskAuth" (a credential entry:
// sealed in the secret store, never in clear) so that a start without the backend still has it.
// Overwritten by every successful check; nothing deletes it, sign-out included.
class ConstantBaiduDiskAuth {
public:
    static inline const QString storageKey = QStringLiteral("BaiduDiskAuth");

    // The stored record; nullopt when the key is absent or its value is not a JSON object (or,
    // as for every record, lacks a member).
    static QCoro::Task<std::optional<BaiduDiskAuthData>> getData();
    static QCoro::Task<bool> setData(BaiduDiskAuthData data);
};
