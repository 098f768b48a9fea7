/*
 * Holds the user id in a process-wide variable for synchronous readers and in storage for the next
 * run. getData() copies storage into memory; setData() and clearData() change memory first and
 * storage second, so currentUserId() is already right while the storage call is pending.
 */
#include "services/constantData/constantUserId.h"

#include "services/storage/storage.h"

using namespace Qt::StringLiterals;

namespace {
qint64 &userIdInMemory() {
    static qint64 userId = 0;
    return userId;
}

const QString userIdKey = u"MyUserId"_s;

// A whole JSON number, exactly; fractions, texts and other types are not ids.
std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() returns its default when the number is not whole, so two different defaults
    // expose that case: 2.5 gives 0 and then 1, while a real 0 gives 0 twice.
    const qint64 low = value.toInteger(0);
    if (low != value.toInteger(1))
        return std::nullopt;
    return low;
}
} // namespace

qint64 ConstantUserId::currentUserId() {
    return userIdInMemory();
}

void ConstantUserId::setCurrentUserId(qint64 userId) {
    userIdInMemory() = userId;
}

QCoro::Task<std::optional<qint64>> ConstantUserId::getData() {
    const std::optional<QJsonValue> stored = Storage::instance().getData(userIdKey);
    std::optional<qint64> userId = 0;
    if (stored)
        userId = integerOf(*stored);
    if (userId)
        userIdInMemory() = *userId;
    co_return userId;
}

QCoro::Task<void> ConstantUserId::setData(qint64 userId) {
    userIdInMemory() = userId;
    co_await Storage::instance().setData(userIdKey, userId);
}

QCoro::Task<void> ConstantUserId::clearData() {
    userIdInMemory() = 0;
    co_await Storage::instance().remove(userIdKey);
}
