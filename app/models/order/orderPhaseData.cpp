#include "models/order/orderPhaseData.h"

#include "models/order/jsonFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

std::optional<OnlyOrderPhaseData> OnlyOrderPhaseData::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    OnlyOrderPhaseData phase;
    phase.buyerPhaseSort = f.int32(u"buyer_phase_sort"_s);
    phase.sellerPhaseSort = f.int32(u"seller_phase_sort"_s);
    phase.status = f.int32(u"status"_s);
    if (!f.ok())
        return std::nullopt;
    return phase;
}

QJsonObject OnlyOrderPhaseData::toJson() const {
    return {{u"buyer_phase_sort"_s, buyerPhaseSort},
            {u"seller_phase_sort"_s, sellerPhaseSort},
            {u"status"_s, status}};
}

std::optional<ServiceLimitData> ServiceLimitData::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    ServiceLimitData limit;
    limit.addServiceNum = f.text(u"add_service_num"_s);
    limit.addServicePrice = f.text(u"add_service_price"_s);
    limit.addServiceUnit = f.text(u"add_service_unit"_s);
    limit.originalLimit = f.int32(u"original_limit"_s);
    if (!f.ok())
        return std::nullopt;
    return limit;
}

QJsonObject ServiceLimitData::toJson() const {
    return {{u"add_service_num"_s, addServiceNum},
            {u"add_service_price"_s, addServicePrice},
            {u"add_service_unit"_s, addServiceUnit},
            {u"original_limit"_s, originalLimit}};
}

int ServiceLimitData::retouchQuota() const {
    const double extra = std::ceil(JsonNumbers::parseDecimalText(addServiceNum));
    // Keeps an absurd text from overflowing the sum.
    const double quota = double(originalLimit) + std::clamp(extra, -1e9, 1e9);
    return int(
        std::clamp(quota, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
