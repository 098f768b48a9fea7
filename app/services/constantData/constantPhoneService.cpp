/*
 * Stores the phone number as a JSON string and reads it back.
 */
#include "services/constantData/constantPhoneService.h"

#include "services/storage/storage.h"

using namespace Qt::StringLiterals;

namespace {
const QString phoneKey = u"MyConstantPhone"_s;
}

QCoro::Task<std::optional<QString>> ConstantPhoneService::getData() {
    const std::optional<QJsonValue> stored = Storage::instance().getData(phoneKey);
    // An empty stored string passes this check, so a caller can receive an empty text as well as
    // nullopt.
    if (!stored || !stored->isString())
        co_return std::nullopt;
    co_return stored->toString();
}

QCoro::Task<void> ConstantPhoneService::setData(QString phone) {
    co_await Storage::instance().setData(phoneKey, phone);
}
