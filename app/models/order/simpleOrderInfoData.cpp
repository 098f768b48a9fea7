/*
 * Converts an order and its two phase records between JSON and structs. fromJson is the entry for
 * a whole object and passes the type's read to JsonReader::decode. The order's read hands the
 * nested objects to the phase records' own read functions, so their rules stand in one place.
 * toJson mirrors read key by key, and a key renamed in one must be renamed in the other. Apart
 * from "is_public_open", the members are read with required() or record().
 */
#include "models/order/simpleOrderInfoData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

std::optional<BuyerPhaseInfo> BuyerPhaseInfo::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &BuyerPhaseInfo::read, error);
}

// Used by fromJson above and for "buyer_phase_info" inside an order, so a new required member here
// also tightens what counts as a valid order.
BuyerPhaseInfo BuyerPhaseInfo::read(JsonReader &reader) {
    BuyerPhaseInfo info;
    info.buyerAction = reader.required<QString>(u"buyer_action"_s);
    info.buyerGuide = reader.required<QString>(u"buyer_guide"_s);
    info.buyerPhaseSort = reader.required<int>(u"buyer_phase_sort"_s);
    info.buyerRoute = reader.required<QString>(u"buyer_route"_s);
    return info;
}

// SimpleOrderInfoData::toJson nests this object unchanged under "buyer_phase_info".
QJsonObject BuyerPhaseInfo::toJson() const {
    return {{u"buyer_action"_s, buyerAction},
            {u"buyer_guide"_s, buyerGuide},
            {u"buyer_phase_sort"_s, buyerPhaseSort},
            {u"buyer_route"_s, buyerRoute}};
}

std::optional<SellerPhaseInfo> SellerPhaseInfo::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &SellerPhaseInfo::read, error);
}

// Same shape as BuyerPhaseInfo::read but with its own "seller_" keys; the types are separate, so a
// field added to one side does not reach the other.
SellerPhaseInfo SellerPhaseInfo::read(JsonReader &reader) {
    SellerPhaseInfo info;
    info.sellerAction = reader.required<QString>(u"seller_action"_s);
    info.sellerGuide = reader.required<QString>(u"seller_guide"_s);
    info.sellerPhaseSort = reader.required<int>(u"seller_phase_sort"_s);
    info.sellerRoute = reader.required<QString>(u"seller_route"_s);
    return info;
}

QJsonObject SellerPhaseInfo::toJson() const {
    return {{u"seller_action"_s, sellerAction},
            {u"seller_guide"_s, sellerGuide},
            {u"seller_phase_sort"_s, sellerPhaseSort},
            {u"seller_route"_s, sellerRoute}};
}

std::optional<SimpleOrderInfoData> SimpleOrderInfoData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &SimpleOrderInfoData::read, error);
}

// Fills the record from top to bottom without checking for failure itself; decode() turns the
// outcome into a value or an empty optional.
SimpleOrderInfoData SimpleOrderInfoData::read(JsonReader &reader) {
    SimpleOrderInfoData o;
    o.beginTime = reader.required<qint64>(u"begin_time"_s);
    o.buyerId = reader.required<qint64>(u"buyer_id"_s);
    // The nested read looks its keys up in the inner object: "buyer_action" is expected inside
    // "buyer_phase_info", not beside it.
    o.buyerPhaseInfo = reader.record(u"buyer_phase_info"_s, &BuyerPhaseInfo::read);
    o.endTime = reader.required<qint64>(u"end_time"_s);
    // Read as 64-bit, like the buyer, seller and place ids; an int would not hold an id above
    // 2147483647.
    o.goodsId = reader.required<qint64>(u"goods_id"_s);
    o.coverUrl = reader.required<QString>(u"cover_url"_s);
    o.goodsTypeId = reader.required<int>(u"goods_type_id"_s);
    o.goodsTypePid = reader.required<int>(u"goods_type_pid"_s);
    o.locationId = reader.required<qint64>(u"location_id"_s);
    o.locationName = reader.required<QString>(u"location_name"_s);
    o.numBuyer = reader.required<int>(u"num_buyer"_s);
    o.sellerId = reader.required<qint64>(u"seller_id"_s);
    o.sellerPhaseInfo = reader.record(u"seller_phase_info"_s, &SellerPhaseInfo::read);
    // Amounts stay text from here to toJson, so "99.90" goes back out as "99.90", with no rounding
    // and no dropped zero.
    o.totalPrice = reader.required<QString>(u"total_price"_s);
    o.refund = reader.required<QString>(u"refund"_s);
    o.basePrice = reader.required<QString>(u"base_price"_s);
    o.addExpensePeople = reader.required<QString>(u"add_expense_people"_s);
    o.addExpenseTrans = reader.required<QString>(u"add_expense_trans"_s);
    o.addExpenseService = reader.required<QString>(u"add_expense_service"_s);
    o.addExpenseAssistant = reader.required<QString>(u"add_expense_assistant"_s);
    o.discount = reader.required<QString>(u"discount"_s);
    o.typeName = reader.required<QString>(u"type_name"_s);
    o.goodsTitle = reader.required<QString>(u"goods_title"_s);
    o.theme = reader.required<QString>(u"theme"_s);
    o.locationAddress = reader.required<QString>(u"location_address"_s);
    o.locationCity = reader.required<QString>(u"location_city"_s);
    // The spelling "waitting" is part of the wire format and toJson repeats it; changing it here
    // alone would make the lookup miss.
    o.waittingRequireId = reader.required<qint64>(u"waitting_require_id"_s);
    o.storeChoice = reader.required<QString>(u"store_choice"_s);
    o.status = reader.required<int>(u"status"_s);
    o.cancelAskerId = reader.required<qint64>(u"cancel_asker_id"_s);
    o.buyerName = reader.required<QString>(u"buyer_name"_s);
    o.sellerName = reader.required<QString>(u"seller_name"_s);
    o.buyerAvatarUrl = reader.required<QString>(u"buyer_avatar_url"_s);
    o.sellerAvatarUrl = reader.required<QString>(u"seller_avatar_url"_s);
    o.tximGroupId = reader.required<QString>(u"txim_group_id"_s);
    // Kept as an optional, without value_or, so that a missing value stays apart from 0; toJson
    // relies on the difference.
    o.isPublicOpen = reader.optional<int>(u"is_public_open"_s);
    return o;
}

// Builds the members that are written in every case first, then adds the optional one. The phase
// records are encoded by their own toJson.
QJsonObject SimpleOrderInfoData::toJson() const {
    QJsonObject json{
        {u"begin_time"_s, beginTime},
        {u"buyer_id"_s, buyerId},
        {u"buyer_phase_info"_s, buyerPhaseInfo.toJson()},
        {u"end_time"_s, endTime},
        {u"goods_id"_s, goodsId},
        {u"cover_url"_s, coverUrl},
        {u"goods_type_id"_s, goodsTypeId},
        {u"goods_type_pid"_s, goodsTypePid},
        {u"location_id"_s, locationId},
        {u"location_name"_s, locationName},
        {u"num_buyer"_s, numBuyer},
        {u"seller_id"_s, sellerId},
        {u"seller_phase_info"_s, sellerPhaseInfo.toJson()},
        {u"total_price"_s, totalPrice},
        {u"refund"_s, refund},
        {u"base_price"_s, basePrice},
        {u"add_expense_people"_s, addExpensePeople},
        {u"add_expense_trans"_s, addExpenseTrans},
        {u"add_expense_service"_s, addExpenseService},
        {u"add_expense_assistant"_s, addExpenseAssistant},
        {u"discount"_s, discount},
        {u"type_name"_s, typeName},
        {u"goods_title"_s, goodsTitle},
        {u"theme"_s, theme},
        {u"location_address"_s, locationAddress},
        {u"location_city"_s, locationCity},
        {u"waitting_require_id"_s, waittingRequireId},
        {u"store_choice"_s, storeChoice},
        {u"status"_s, status},
        {u"cancel_asker_id"_s, cancelAskerId},
        {u"buyer_name"_s, buyerName},
        {u"seller_name"_s, sellerName},
        {u"buyer_avatar_url"_s, buyerAvatarUrl},
        {u"seller_avatar_url"_s, sellerAvatarUrl},
        {u"txim_group_id"_s, tximGroupId},
    };
    // Tests whether a value is held, not whether it is non-zero: a held 0 is written as 0, while
    // an empty optional leaves the key out, so that reading the result gives an empty optional
    // again.
    if (isPublicOpen)
        json.insert(u"is_public_open"_s, *isPublicOpen);
    return json;
}
