#include "models/order/manageOrderData.h"

#include "models/order/jsonFields.h"

using namespace Qt::StringLiterals;

namespace {
// The backend sends these amounts as text; written back the same way.
QString decimalText(double value) {
    return QString::number(value, 'f', 2);
}
} // namespace

std::optional<VoteInfo> VoteInfo::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    VoteInfo vote;
    vote.id = f.integer(u"id"_s);
    vote.refund = f.text(u"refund"_s);
    vote.supportBuyerCount = f.int32(u"support_buyer_count"_s);
    vote.totalVoteCount = f.int32(u"total_vote_count"_s);
    vote.updatetime = f.integer(u"updatetime"_s);
    if (!f.ok())
        return std::nullopt;
    return vote;
}

QJsonObject VoteInfo::toJson() const {
    return {{u"id"_s, id},
            {u"refund"_s, refund},
            {u"support_buyer_count"_s, supportBuyerCount},
            {u"total_vote_count"_s, totalVoteCount},
            {u"updatetime"_s, updatetime}};
}

std::optional<ManageOrderData> ManageOrderData::fromJson(const QJsonObject &json) {
    JsonFields f(json);
    ManageOrderData o;
    o.beginTime = f.integer(u"begin_time"_s);
    o.buyerAvatarUrl = f.text(u"buyer_avatar_url"_s);
    o.buyerId = f.integer(u"buyer_id"_s);
    o.buyerName = f.text(u"buyer_name"_s);
    o.buyerPhaseGuide = f.text(u"buyer_phase_guide"_s);
    o.buyerPhaseSort = f.int32(u"buyer_phase_sort"_s);
    o.commentContent = f.text(u"comment_content"_s);
    o.coverUrl = f.text(u"cover_url"_s);
    o.endTime = f.integer(u"end_time"_s);
    o.goodsId = f.integer(u"goods_id"_s);
    o.goodsTitle = f.text(u"goods_title"_s);
    o.goodsTypeId = f.int32(u"goods_type_id"_s);
    o.goodsTypePid = f.int32(u"goods_type_pid"_s);
    o.typeName = f.text(u"type_name"_s);
    o.id = f.integer(u"id"_s);
    o.locationName = f.text(u"location_name"_s);
    o.sellerAvatarUrl = f.text(u"seller_avatar_url"_s);
    o.sellerId = f.integer(u"seller_id"_s);
    o.sellerName = f.text(u"seller_name"_s);
    o.sellerPhaseGuide = f.text(u"seller_phase_guide"_s);
    o.sellerPhaseSort = f.int32(u"seller_phase_sort"_s);
    o.theme = f.text(u"theme"_s);
    o.totalPrice = f.decimalText(u"total_price"_s);
    o.tximGroupId = f.text(u"txim_group_id"_s);
    o.cancelAskerId = f.integer(u"cancel_asker_id"_s);
    o.status = f.int32(u"status"_s);
    o.refund = f.decimalText(u"refund"_s);
    if (const auto vote = f.optionalObject(u"vote_info"_s)) {
        o.voteInfo = VoteInfo::fromJson(*vote);
        if (!o.voteInfo)
            f.fail(u"vote_info"_s);
    }
    o.isClearing = f.boolean(u"is_clearing"_s);
    o.timeAfterClose = f.integer(u"time_after_close"_s);
    o.updatetime = f.integer(u"updatetime"_s);
    if (!f.ok())
        return std::nullopt;
    return o;
}

QJsonObject ManageOrderData::toJson() const {
    QJsonObject json{
        {u"begin_time"_s, beginTime},
        {u"buyer_avatar_url"_s, buyerAvatarUrl},
        {u"buyer_id"_s, buyerId},
        {u"buyer_name"_s, buyerName},
        {u"buyer_phase_guide"_s, buyerPhaseGuide},
        {u"buyer_phase_sort"_s, buyerPhaseSort},
        {u"comment_content"_s, commentContent},
        {u"cover_url"_s, coverUrl},
        {u"end_time"_s, endTime},
        {u"goods_id"_s, goodsId},
        {u"goods_title"_s, goodsTitle},
        {u"goods_type_id"_s, goodsTypeId},
        {u"goods_type_pid"_s, goodsTypePid},
        {u"type_name"_s, typeName},
        {u"id"_s, id},
        {u"location_name"_s, locationName},
        {u"seller_avatar_url"_s, sellerAvatarUrl},
        {u"seller_id"_s, sellerId},
        {u"seller_name"_s, sellerName},
        {u"seller_phase_guide"_s, sellerPhaseGuide},
        {u"seller_phase_sort"_s, sellerPhaseSort},
        {u"theme"_s, theme},
        {u"total_price"_s, decimalText(totalPrice)},
        {u"txim_group_id"_s, tximGroupId},
        {u"cancel_asker_id"_s, cancelAskerId},
        {u"status"_s, status},
        {u"refund"_s, decimalText(refund)},
        {u"vote_info"_s, voteInfo ? QJsonValue(voteInfo->toJson()) : QJsonValue(QJsonValue::Null)},
        {u"is_clearing"_s, isClearing},
        {u"time_after_close"_s, timeAfterClose},
        {u"updatetime"_s, updatetime},
    };
    return json;
}
