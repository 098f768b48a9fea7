/*
 * Joins both texts into one warning-level log line; it returns nothing, so the caller handles the
 * failure itself.
 */
#include "services/getInfo/orderCallSupport.h"

#include "services/logger/loggerManager.h"

using namespace Qt::StringLiterals;

void OrderCallSupport::logFailure(const QString &what, const QString &detail) {
    LoggerManager::instance().warning(what + u": "_s + detail);
}
