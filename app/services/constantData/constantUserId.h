#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>

#include <optional>

// The signed-in user's id, stored under "MyUserId"; 0 means nobody is signed in.
class ConstantUserId {
public:
    static qint64 currentUserId();
    // Makes `userId` current in memory only (the post-login set-up, after sign-in stored it).
    static void setCurrentUserId(qint64 userId);

    // The stored id (0 when nothing is stored) and sets currentUserId to it. nullopt when the
    // stored value is not an integer: the call failed and currentUserId is left as it was.
    static QCoro::Task<std::optional<qint64>> getData();
    static QCoro::Task<void> setData(qint64 userId);
    static QCoro::Task<void> clearData();
};
