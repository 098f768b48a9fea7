/*
 * Removes the cached profile entry and finishes once storage has handled the removal.
 */
#include "services/constantData/constantMyUserInfoManager.h"

#include "services/storage/storage.h"

using namespace Qt::StringLiterals;

QCoro::Task<void> ConstantMyUserInfoManager::removeData() {
    co_await Storage::instance().remove(u"MyUserInfo"_s);
}
