/*
 * Decodes and writes two small order records, the phase positions and the service limit, and works
 * out the retouching quota from the latter. The limit's add-on values stay text as received, so
 * toJson returns them unchanged; only retouchQuota interprets the bought number.
 */
#include "models/order/orderPhaseData.h"

#include "models/common/jsonReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

std::optional<OnlyOrderPhaseData> OnlyOrderPhaseData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &OnlyOrderPhaseData::read, error);
}

OnlyOrderPhaseData OnlyOrderPhaseData::read(JsonReader &reader) {
    OnlyOrderPhaseData phase;
    phase.buyerPhaseSort = reader.required<int>(u"buyer_phase_sort"_s);
    phase.sellerPhaseSort = reader.required<int>(u"seller_phase_sort"_s);
    phase.status = reader.required<int>(u"status"_s);
    return phase;
}

QJsonObject OnlyOrderPhaseData::toJson() const {
    return {{u"buyer_phase_sort"_s, buyerPhaseSort},
            {u"seller_phase_sort"_s, sellerPhaseSort},
            {u"status"_s, status}};
}

std::optional<ServiceLimitData> ServiceLimitData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ServiceLimitData::read, error);
}

ServiceLimitData ServiceLimitData::read(JsonReader &reader) {
    ServiceLimitData limit;
    limit.addServiceNum = reader.required<QString>(u"add_service_num"_s);
    limit.addServicePrice = reader.required<QString>(u"add_service_price"_s);
    limit.addServiceUnit = reader.required<QString>(u"add_service_unit"_s);
    limit.originalLimit = reader.required<int>(u"original_limit"_s);
    return limit;
}

QJsonObject ServiceLimitData::toJson() const {
    return {{u"add_service_num"_s, addServiceNum},
            {u"add_service_price"_s, addServicePrice},
            {u"add_service_unit"_s, addServiceUnit},
            {u"original_limit"_s, originalLimit}};
}

// With originalLimit 10 and addServiceNum "2.5" the extra is rounded up to 3 and the quota is 13.
// Text without a number adds nothing, leaving 10.
int ServiceLimitData::retouchQuota() const {
    // Wrapping the text in a QJsonValue lets it share JsonReader's lenient number rule.
    const double bought =
        JsonReader::as<double>(QJsonValue(addServiceNum), JsonReader::Number::TextElseZero).value_or(0.0);
    // Rounds towards positive infinity, so "-2.5" counts as -2.
    const double extra = std::ceil(bought);
    // Keeps an absurd text from overflowing the sum.
    const double quota = double(originalLimit) + std::clamp(extra, -1e9, 1e9);
    // The sum is made in double and limited before the cast, because converting an out-of-range
    // double to int is undefined. An originalLimit of 2147483647 plus 5 stays at 2147483647.
    return int(
        std::clamp(quota, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
