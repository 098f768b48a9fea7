/*
 * Maps order-list rows, and the refund vote a row may carry, to and from backend JSON. Each type
 * has a fromJson that starts a JsonReader and a read that fills the record from a reader already
 * running, which is how an order takes in its vote. Amounts are text in JSON but doubles in the
 * order record, so they are converted on the way in and formatted again on the way out. The keys
 * in read and toJson must stay in step.
 */
#include "models/order/manageOrderData.h"

#include "models/common/jsonReader.h"

using namespace Qt::StringLiterals;

namespace {
// The backend sends these amounts as text; written back the same way.
QString decimalText(double value) {
    // Fixed notation with two decimals: 12.5 becomes "12.50" and 1234567.89 keeps its digits
    // instead of turning into an exponent. Further decimals are rounded away, so 12.346 goes out
    // as "12.35" and reads back as a different value.
    return QString::number(value, 'f', 2);
}
} // namespace

std::optional<VoteInfo> VoteInfo::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &VoteInfo::read, error);
}

// Also passed to optionalRecord by ManageOrderData::read, so a stricter member here can affect how
// whole orders decode.
VoteInfo VoteInfo::read(JsonReader &reader) {
    VoteInfo vote;
    vote.id = reader.required<qint64>(u"id"_s);
    // Kept as the text that arrived, unlike the order's own refund, which is parsed into a double.
    // "5" is therefore written back as "5" here but as "5.00" for an order.
    vote.refund = reader.required<QString>(u"refund"_s);
    vote.supportBuyerCount = reader.required<int>(u"support_buyer_count"_s);
    vote.totalVoteCount = reader.required<int>(u"total_vote_count"_s);
    vote.updatetime = reader.required<qint64>(u"updatetime"_s);
    return vote;
}

QJsonObject VoteInfo::toJson() const {
    return {{u"id"_s, id},
            {u"refund"_s, refund},
            {u"support_buyer_count"_s, supportBuyerCount},
            {u"total_vote_count"_s, totalVoteCount},
            {u"updatetime"_s, updatetime}};
}

std::optional<ManageOrderData> ManageOrderData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ManageOrderData::read, error);
}

// Most members are strict. Only the two amounts use the lenient number rule, and only the vote is
// optional.
ManageOrderData ManageOrderData::read(JsonReader &reader) {
    // The amounts arrive as text; one that holds no number reads as 0.
    constexpr auto amount = JsonReader::Number::TextElseZero;
    ManageOrderData o;
    o.beginTime = reader.required<qint64>(u"begin_time"_s);
    o.buyerAvatarUrl = reader.required<QString>(u"buyer_avatar_url"_s);
    // isBuyer compares against this id, and through it the counterpart name and avatar are chosen.
    o.buyerId = reader.required<qint64>(u"buyer_id"_s);
    o.buyerName = reader.required<QString>(u"buyer_name"_s);
    o.buyerPhaseGuide = reader.required<QString>(u"buyer_phase_guide"_s);
    o.buyerPhaseSort = reader.required<int>(u"buyer_phase_sort"_s);
    o.commentContent = reader.required<QString>(u"comment_content"_s);
    o.coverUrl = reader.required<QString>(u"cover_url"_s);
    o.endTime = reader.required<qint64>(u"end_time"_s);
    o.goodsId = reader.required<qint64>(u"goods_id"_s);
    o.goodsTitle = reader.required<QString>(u"goods_title"_s);
    // hasPictureWorkspace depends on this value alone; goodsTypePid plays no part in it.
    o.goodsTypeId = reader.required<int>(u"goods_type_id"_s);
    o.goodsTypePid = reader.required<int>(u"goods_type_pid"_s);
    o.typeName = reader.required<QString>(u"type_name"_s);
    o.id = reader.required<qint64>(u"id"_s);
    o.locationName = reader.required<QString>(u"location_name"_s);
    o.sellerAvatarUrl = reader.required<QString>(u"seller_avatar_url"_s);
    o.sellerId = reader.required<qint64>(u"seller_id"_s);
    o.sellerName = reader.required<QString>(u"seller_name"_s);
    o.sellerPhaseGuide = reader.required<QString>(u"seller_phase_guide"_s);
    o.sellerPhaseSort = reader.required<int>(u"seller_phase_sort"_s);
    o.theme = reader.required<QString>(u"theme"_s);
    // "12.50" gives 12.5, while "abc" gives 0.0 without failing the order, so a zero total may
    // also mean unreadable text.
    o.totalPrice = reader.required<double>(u"total_price"_s, amount);
    o.tximGroupId = reader.required<QString>(u"txim_group_id"_s);
    o.cancelAskerId = reader.required<qint64>(u"cancel_asker_id"_s);
    o.status = reader.required<int>(u"status"_s);
    o.refund = reader.required<double>(u"refund"_s, amount);
    // Decoded by the same function as a standalone vote. The optional keeps "no vote" apart from a
    // vote whose counts are all zero.
    o.voteInfo = reader.optionalRecord(u"vote_info"_s, &VoteInfo::read);
    o.isClearing = reader.required<bool>(u"is_clearing"_s);
    o.timeAfterClose = reader.required<qint64>(u"time_after_close"_s);
    o.updatetime = reader.required<qint64>(u"updatetime"_s);
    return o;
}

// An order without a vote still carries "vote_info", as null. Both branches of that choice are
// wrapped in QJsonValue because the conditional operator needs one common type.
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
