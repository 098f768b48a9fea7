#include "models/order/simpleOrderInfoData.h"

#include "models/order/jsonFields.h"

using namespace Qt::StringLiterals;

std::optional<BuyerPhaseInfo> BuyerPhaseInfo::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    BuyerPhaseInfo info;
    info.buyerAction = f.text(u"buyer_action"_s);
    info.buyerGuide = f.text(u"buyer_guide"_s);
    info.buyerPhaseSort = f.int32(u"buyer_phase_sort"_s);
    info.buyerRoute = f.text(u"buyer_route"_s);
    if (!f.ok())
        return std::nullopt;
    return info;
}

QJsonObject BuyerPhaseInfo::toJson() const {
    return {{u"buyer_action"_s, buyerAction},
            {u"buyer_guide"_s, buyerGuide},
            {u"buyer_phase_sort"_s, buyerPhaseSort},
            {u"buyer_route"_s, buyerRoute}};
}

std::optional<SellerPhaseInfo> SellerPhaseInfo::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    SellerPhaseInfo info;
    info.sellerAction = f.text(u"seller_action"_s);
    info.sellerGuide = f.text(u"seller_guide"_s);
    info.sellerPhaseSort = f.int32(u"seller_phase_sort"_s);
    info.sellerRoute = f.text(u"seller_route"_s);
    if (!f.ok())
        return std::nullopt;
    return info;
}

QJsonObject SellerPhaseInfo::toJson() const {
    return {{u"seller_action"_s, sellerAction},
            {u"seller_guide"_s, sellerGuide},
            {u"seller_phase_sort"_s, sellerPhaseSort},
            {u"seller_route"_s, sellerRoute}};
}

std::optional<SimpleOrderInfoData> SimpleOrderInfoData::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    SimpleOrderInfoData o;
    o.beginTime = f.integer(u"begin_time"_s);
    o.buyerId = f.integer(u"buyer_id"_s);
    if (auto buyer = BuyerPhaseInfo::fromJson(f.object(u"buyer_phase_info"_s)))
        o.buyerPhaseInfo = *buyer;
    else
        f.fail(u"buyer_phase_info"_s);
    o.endTime = f.integer(u"end_time"_s);
    o.goodsId = f.integer(u"goods_id"_s);
    o.coverUrl = f.text(u"cover_url"_s);
    o.goodsTypeId = f.int32(u"goods_type_id"_s);
    o.goodsTypePid = f.int32(u"goods_type_pid"_s);
    o.locationId = f.integer(u"location_id"_s);
    o.locationName = f.text(u"location_name"_s);
    o.numBuyer = f.int32(u"num_buyer"_s);
    o.sellerId = f.integer(u"seller_id"_s);
    if (auto seller = SellerPhaseInfo::fromJson(f.object(u"seller_phase_info"_s)))
        o.sellerPhaseInfo = *seller;
    else
        f.fail(u"seller_phase_info"_s);
    o.totalPrice = f.text(u"total_price"_s);
    o.refund = f.text(u"refund"_s);
    o.basePrice = f.text(u"base_price"_s);
    o.addExpensePeople = f.text(u"add_expense_people"_s);
    o.addExpenseTrans = f.text(u"add_expense_trans"_s);
    o.addExpenseService = f.text(u"add_expense_service"_s);
    o.addExpenseAssistant = f.text(u"add_expense_assistant"_s);
    o.discount = f.text(u"discount"_s);
    o.typeName = f.text(u"type_name"_s);
    o.goodsTitle = f.text(u"goods_title"_s);
    o.theme = f.text(u"theme"_s);
    o.locationAddress = f.text(u"location_address"_s);
    o.locationCity = f.text(u"location_city"_s);
    o.waittingRequireId = f.integer(u"waitting_require_id"_s);
    o.storeChoice = f.text(u"store_choice"_s);
    o.status = f.int32(u"status"_s);
    o.cancelAskerId = f.integer(u"cancel_asker_id"_s);
    o.buyerName = f.text(u"buyer_name"_s);
    o.sellerName = f.text(u"seller_name"_s);
    o.buyerAvatarUrl = f.text(u"buyer_avatar_url"_s);
    o.sellerAvatarUrl = f.text(u"seller_avatar_url"_s);
    o.tximGroupId = f.text(u"txim_group_id"_s);
    if (const auto open = f.optionalInteger(u"is_public_open"_s))
        o.isPublicOpen = int(*open);
    if (!f.ok())
        return std::nullopt;
    return o;
}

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
    if (isPublicOpen)
        json.insert(u"is_public_open"_s, *isPublicOpen);
    return json;
}
