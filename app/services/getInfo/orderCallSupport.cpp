#include "services/getInfo/orderCallSupport.h"

#include "services/constantData/tokenService.h"
#include "services/logger/loggerManager.h"

using namespace Qt::StringLiterals;

QCoro::Task<void> OrderCallSupport::storeToken(QString token) {
    if (!token.isEmpty())
        co_await TokenService::setData(token);
}

void OrderCallSupport::logFailure(const QString &what, const QString &detail) {
    LoggerManager::instance().warning(what + u": "_s + detail);
}
