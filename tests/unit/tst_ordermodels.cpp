/*
 * Checks how order records are read from JSON and written back, along with the retouch quota, the
 * parsing of status parameters and the order list query. Decoding is all or nothing: a required
 * member that is missing or of the wrong kind yields no record, while a few optional members may
 * be absent or null. Most data-driven tests take a complete fixture and alter one member, so a
 * refusal can be traced to that member. Round trips then confirm that what toJson writes can be
 * read again.
 */
#include "models/order/manageOrderData.h"
#include "models/order/manageOrderListQuery.h"
#include "models/order/orderPhaseData.h"
#include "models/order/orderReplyModels.h"
#include "models/order/orderStatusGroups.h"
#include "models/order/refinedPicListData.h"
#include "models/order/simpleOrderInfoData.h"

#include "testEnvironment.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a fresh row on each call, so a test can alter its copy freely. Buyer 7 and seller 2 are
// the ids that the counterpart checks rely on. total_price and refund are decimal texts that
// decode to doubles, whereas the refund inside vote_info stays text.
QJsonObject orderRow() {
    return QJsonObject{
        {u"begin_time"_s, 1717200000},
        {u"buyer_avatar_url"_s, u"https://a/b.png"_s},
        {u"buyer_id"_s, 7},
        {u"buyer_name"_s, u"林小满"_s},
        {u"buyer_phase_guide"_s, u"等待卖家上传原图"_s},
        {u"buyer_phase_sort"_s, 5},
        {u"comment_content"_s, u""_s},
        {u"cover_url"_s, u"https://a/c.jpg"_s},
        {u"end_time"_s, 1717207200},
        {u"goods_id"_s, 31},
        {u"goods_title"_s, u"城市人像"_s},
        {u"goods_type_id"_s, 1},
        {u"goods_type_pid"_s, 0},
        {u"type_name"_s, u"人像"_s},
        {u"id"_s, 1001},
        {u"location_name"_s, u"西湖"_s},
        {u"seller_avatar_url"_s, u"https://a/s.png"_s},
        {u"seller_id"_s, 2},
        {u"seller_name"_s, u"光影工作室"_s},
        {u"seller_phase_guide"_s, u"请上传原图"_s},
        {u"seller_phase_sort"_s, 5},
        {u"theme"_s, u"毕业照"_s},
        {u"total_price"_s, u"399.50"_s},
        {u"txim_group_id"_s, u"@MLRD#1001"_s},
        {u"cancel_asker_id"_s, 0},
        {u"status"_s, 0},
        {u"refund"_s, u"0"_s},
        {u"vote_info"_s, QJsonObject{{u"id"_s, 3},
                                     {u"refund"_s, u"100.00"_s},
                                     {u"support_buyer_count"_s, 2},
                                     {u"total_vote_count"_s, 5},
                                     {u"updatetime"_s, 1717300000}}},
        {u"is_clearing"_s, false},
        {u"time_after_close"_s, 0},
        {u"updatetime"_s, 1717250000},
    };
}

// Leaves out is_public_open, so decoding this object as it stands also shows that the key is
// optional. total_price is text here and stays text after decoding, unlike in orderRow.
QJsonObject simpleOrder() {
    return QJsonObject{
        {u"begin_time"_s, 1717200000},
        {u"buyer_id"_s, 7},
        {u"buyer_phase_info"_s, QJsonObject{{u"buyer_action"_s, u"去选片"_s},
                                            {u"buyer_guide"_s, u"卖家已上传"_s},
                                            {u"buyer_phase_sort"_s, 6},
                                            {u"buyer_route"_s, u"manageImage"_s}}},
        {u"end_time"_s, 1717207200},
        {u"goods_id"_s, 31},
        {u"cover_url"_s, u"https://a/c.jpg"_s},
        {u"goods_type_id"_s, 1},
        {u"goods_type_pid"_s, 0},
        {u"location_id"_s, 5},
        {u"location_name"_s, u"西湖"_s},
        {u"num_buyer"_s, 1},
        {u"seller_id"_s, 2},
        {u"seller_phase_info"_s, QJsonObject{{u"seller_action"_s, u"上传"_s},
                                             {u"seller_guide"_s, u"等待顾客选片"_s},
                                             {u"seller_phase_sort"_s, 6},
                                             {u"seller_route"_s, u""_s}}},
        {u"total_price"_s, u"399.50"_s},
        {u"refund"_s, u"0"_s},
        {u"base_price"_s, u"299"_s},
        {u"add_expense_people"_s, u"0"_s},
        {u"add_expense_trans"_s, u"50"_s},
        {u"add_expense_service"_s, u"50"_s},
        {u"add_expense_assistant"_s, u"0"_s},
        {u"discount"_s, u"0"_s},
        {u"type_name"_s, u"人像"_s},
        {u"goods_title"_s, u"城市人像"_s},
        {u"theme"_s, u"毕业照"_s},
        {u"location_address"_s, u"北山街"_s},
        {u"location_city"_s, u"杭州"_s},
        {u"waitting_require_id"_s, 0},
        {u"store_choice"_s, u""_s},
        {u"status"_s, 0},
        {u"cancel_asker_id"_s, 0},
        {u"buyer_name"_s, u"林小满"_s},
        {u"seller_name"_s, u"光影工作室"_s},
        {u"buyer_avatar_url"_s, u""_s},
        {u"seller_avatar_url"_s, u""_s},
        {u"txim_group_id"_s, u"@MLRD#1001"_s},
    };
}

} // namespace

class OrderModelsTest : public QObject {
    Q_OBJECT

private slots:
    void orderRowDecodesAndWritesBackTheSameKeys() {
        const auto order = ManageOrderData::fromJson(orderRow());
        QVERIFY(order);
        QCOMPARE(order->id, 1001);
        QCOMPARE(order->buyerName, u"林小满"_s);
        QCOMPARE(order->totalPrice, 399.5);
        QVERIFY(order->voteInfo);
        QCOMPARE(order->voteInfo->supportBuyerCount, 2);
        QCOMPARE(order->voteInfo->refund, u"100.00"_s);
        QVERIFY(order->hasPictureWorkspace());
        // The argument is the viewer's id: buyer 7 is shown the seller and seller 2 the buyer. A
        // viewer who is neither, such as 99, gets the buyer's side.
        QCOMPARE(order->counterpartName(7), u"光影工作室"_s);
        QCOMPARE(order->counterpartName(2), u"林小满"_s);
        QCOMPARE(order->counterpartAvatarUrl(99), u"https://a/b.png"_s);

        const QJsonObject written = order->toJson();
        // QJsonObject returns its keys sorted, so this compares the sets of keys whatever the
        // insertion order. The values are covered by decoding the written object again and
        // comparing records.
        QCOMPARE(written.keys(), orderRow().keys());
        QCOMPARE(ManageOrderData::fromJson(written), order);
    }

    // Each case removes or replaces one key of a valid row. Among the keys tried here, vote_info
    // alone may be absent or null; for the others a missing, null or mistyped value refuses the
    // whole row.
    void orderRowMembers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::addColumn<bool>("decodes");

        QTest::newRow("id missing") << u"id"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("id as text") << u"id"_s << QJsonValue(u"1001"_s) << false;
        // JSON has a single number type, so an id with a fraction has to be refused explicitly;
        // otherwise 10.5 could be cut down to 10 and point to another order.
        QTest::newRow("id fractional") << u"id"_s << QJsonValue(10.5) << false;
        QTest::newRow("buyer_id null") << u"buyer_id"_s << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("theme missing") << u"theme"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("theme number") << u"theme"_s << QJsonValue(5) << false;
        QTest::newRow("cover_url null") << u"cover_url"_s << QJsonValue(QJsonValue::Null) << false;
        // This flag must be a real JSON boolean; the number 1 does not pass for true.
        // is_public_open of the simple order, by contrast, accepts 1.
        QTest::newRow("is_clearing as 1") << u"is_clearing"_s << QJsonValue(1) << false;
        QTest::newRow("updatetime missing") << u"updatetime"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("total_price missing")
            << u"total_price"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("total_price null") << u"total_price"_s << QJsonValue(QJsonValue::Null) << false;
        // The vote is optional as a whole but strict once present: absent and null decode, while a
        // text, or an object holding nothing but id, refuses the row.
        QTest::newRow("vote_info absent") << u"vote_info"_s << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("vote_info null") << u"vote_info"_s << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("vote_info text") << u"vote_info"_s << QJsonValue(u"{}"_s) << false;
        QTest::newRow("vote_info incomplete")
            << u"vote_info"_s << QJsonValue(QJsonObject{{u"id"_s, 3}}) << false;
        // The kind of value decides whether the row decodes, not the content of the text: an
        // unparsable price still decodes, and decimalTexts pins such a price to 0.
        QTest::newRow("total_price not a number") << u"total_price"_s << QJsonValue(u"免费"_s) << true;
        QTest::newRow("total_price number") << u"total_price"_s << QJsonValue(12.25) << true;
    }
    void orderRowMembers() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject row = orderRow();
        // An undefined value stands for a missing key, while null is inserted and stays as a
        // present key. Keeping the two apart lets the cases test both.
        if (value.isUndefined())
            row.remove(key);
        else
            row.insert(key, value);
        QCOMPARE(ManageOrderData::fromJson(row).has_value(), decodes);
    }

    // Prices may come as text or as a number. Blanks around the digits are ignored, and text that
    // gives no finite number becomes 0. "inf" needs its own case because a text-to-double
    // conversion can accept it and return infinity, which would spoil later sums.
    void decimalTexts_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("two decimals") << QJsonValue(u"399.50"_s) << 399.5;
        QTest::newRow("blanks around") << QJsonValue(u" 12 "_s) << 12.0;
        QTest::newRow("not a number") << QJsonValue(u"abc"_s) << 0.0;
        QTest::newRow("empty") << QJsonValue(u""_s) << 0.0;
        QTest::newRow("infinite") << QJsonValue(u"inf"_s) << 0.0;
        QTest::newRow("number") << QJsonValue(7.75) << 7.75;
    }
    void decimalTexts() {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QJsonObject row = orderRow();
        // The same value goes into both money members, so one case shows that total_price and
        // refund follow the same rule.
        row.insert(u"total_price"_s, value);
        row.insert(u"refund"_s, value);
        const auto order = ManageOrderData::fromJson(row);
        QVERIFY(order);
        QCOMPARE(order->totalPrice, expected);
        QCOMPARE(order->refund, expected);
    }

    // Each case replaces or removes one member of a valid reply and expects the exact error text.
    // The wording tells missing, null and mistyped apart, and the path names the place, down to
    // data[1].vote_info.refund for a member nested in a list row.
    void orderListReply_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // undefined: the member is removed
        QTest::addColumn<QString>("error");    // empty: decodes

        // The faulty rows are placed second, behind a valid one. That shows that one bad row
        // refuses the whole reply and that the index in the message counts from 0, so the second
        // row is data[1].
        QJsonObject mistypedRow = orderRow();
        mistypedRow.insert(u"id"_s, u"1001"_s);
        QJsonObject incompleteVote = orderRow();
        incompleteVote.insert(u"vote_info"_s, QJsonObject{{u"id"_s, 3}});

        QTest::newRow("success") << u"code"_s << QJsonValue(0) << QString();
        // A non-zero code is still a well-formed reply and decodes without an error text; decoding
        // checks the shape, not whether the request succeeded.
        QTest::newRow("refusal") << u"code"_s << QJsonValue(40001) << QString();
        QTest::newRow("exdata of any kind") << u"exdata"_s << QJsonValue(u"x"_s) << QString();
        QTest::newRow("code as text") << u"code"_s << QJsonValue(u"0"_s) << u"字段 code 应为32位整数"_s;
        // 1 << 31 is 2147483648, one more than a signed 32-bit integer can hold. The shift is done
        // on a qint64 because an int could not represent the result.
        QTest::newRow("code beyond 32 bits")
            << u"code"_s << QJsonValue(qint64(1) << 31) << u"字段 code 应为32位整数"_s;
        // The expected text asks for an integer without mentioning 32 bits, so time is held to a
        // different rule than code.
        QTest::newRow("time fractional") << u"time"_s << QJsonValue(1.5) << u"字段 time 应为整数"_s;
        QTest::newRow("message null")
            << u"message"_s << QJsonValue(QJsonValue::Null) << u"字段 message 不能为 null"_s;
        QTest::newRow("token missing")
            << u"token"_s << QJsonValue(QJsonValue::Undefined) << u"缺少字段 token"_s;
        QTest::newRow("data not a list") << u"data"_s << QJsonValue(orderRow()) << u"字段 data 应为数组"_s;
        QTest::newRow("second row mistyped")
            << u"data"_s << QJsonValue(QJsonArray{orderRow(), mistypedRow}) << u"字段 data[1].id 应为整数"_s;
        // The vote holds only id, so several members are missing, yet the text names just one of
        // them, refund.
        QTest::newRow("vote of the second row incomplete")
            << u"data"_s << QJsonValue(QJsonArray{orderRow(), incompleteVote})
            << u"缺少字段 data[1].vote_info.refund"_s;
    }
    void orderListReply() {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QJsonObject reply{{u"code"_s, 0},
                          {u"data"_s, QJsonArray{orderRow()}},
                          {u"exdata"_s, QJsonValue::Null},
                          {u"message"_s, u""_s},
                          {u"time"_s, 1717250000},
                          {u"token"_s, u"t-1"_s}};
        if (value.isUndefined())
            reply.remove(member);
        else
            reply.insert(member, value);
        QString reported;
        const std::optional<ManageOrderListModel> model = ManageOrderListModel::fromJson(reply, &reported);
        // The text and the optional must agree: a decoded reply leaves the text empty, and a
        // refused one fills it.
        QCOMPARE(reported, error);
        QCOMPARE(model.has_value(), error.isEmpty());
        if (model) {
            QCOMPARE(model->data.size(), 1);
            QCOMPARE(model->data.first(), *ManageOrderData::fromJson(orderRow()));
            // exdata is written back as null even in the case where the text "x" came in, so its
            // content does not survive a round trip.
            QCOMPARE(model->toJson().value(u"exdata"_s), QJsonValue(QJsonValue::Null));
        }
    }

    void simpleOrderInfoDecodes() {
        const auto order = SimpleOrderInfoData::fromJson(simpleOrder());
        QVERIFY(order);
        QCOMPARE(order->buyerPhaseInfo.buyerPhaseSort, 6);
        QCOMPARE(order->sellerPhaseInfo.sellerGuide, u"等待顾客选片"_s);
        QCOMPARE(order->totalPrice, u"399.50"_s);
        QVERIFY(!order->isPublicOpen);
        QCOMPARE(SimpleOrderInfoData::fromJson(order->toJson()), order);
    }

    // This record is stricter about money than ManageOrderData: total_price must be text, and the
    // number 399.5 is refused. Both phase objects are required and must be complete, whereas
    // is_public_open may be null or a number but not text.
    void simpleOrderInfoMembers_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("buyer_name missing") << u"buyer_name"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("total_price as number") << u"total_price"_s << QJsonValue(399.5) << false;
        QTest::newRow("buyer phase missing")
            << u"buyer_phase_info"_s << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("seller phase incomplete")
            << u"seller_phase_info"_s << QJsonValue(QJsonObject{{u"seller_phase_sort"_s, 6}}) << false;
        QTest::newRow("is_public_open 1") << u"is_public_open"_s << QJsonValue(1) << true;
        QTest::newRow("is_public_open null") << u"is_public_open"_s << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("is_public_open text") << u"is_public_open"_s << QJsonValue(u"1"_s) << false;
        QTest::newRow("status fractional") << u"status"_s << QJsonValue(0.5) << false;
    }
    void simpleOrderInfoMembers() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject order = simpleOrder();
        if (value.isUndefined())
            order.remove(key);
        else
            order.insert(key, value);
        const auto decoded = SimpleOrderInfoData::fromJson(order);
        QCOMPARE(decoded.has_value(), decodes);
        // A null is_public_open is not written back: value() on an absent key returns Undefined,
        // which is what the null case expects. The number 1 has to come back as the number 1.
        if (decoded && key == u"is_public_open"_s)
            QCOMPARE(decoded->toJson().value(key),
                     value.isNull() ? QJsonValue(QJsonValue::Undefined) : value);
    }

    void phaseAndServiceLimitRecords() {
        const auto phase = OnlyOrderPhaseData::fromJson(QJsonObject{
            {u"buyer_phase_sort"_s, 7},
            {u"seller_phase_sort"_s, 7},
            {u"status"_s, 0},
        });
        QVERIFY(phase);
        QCOMPARE(phase->sellerPhaseSort, 7);
        // The same record without seller_phase_sort must be refused, not filled in with 0, which
        // would pass for a real phase.
        QVERIFY(!OnlyOrderPhaseData::fromJson(QJsonObject{
            {u"buyer_phase_sort"_s, 7},
            {u"status"_s, 0},
        }));
        // Compared with the records that retouchQuota decodes, add_service_num is a number here
        // instead of text and the price is empty; such a record is refused.
        QVERIFY(!ServiceLimitData::fromJson(QJsonObject{
            {u"add_service_num"_s, 2},
            {u"add_service_price"_s, u""_s},
            {u"add_service_unit"_s, u"张"_s},
            {u"original_limit"_s, 10},
        }));
    }

    // The quota is the original limit plus the added number rounded up: "2.5" with 10 gives 10 + 3
    // = 13, and "0.01" with 0 gives 1. Text that is empty or not a number adds nothing, so the
    // original limit stands alone.
    void retouchQuota_data() {
        QTest::addColumn<QString>("addServiceNum");
        QTest::addColumn<int>("originalLimit");
        QTest::addColumn<int>("quota");
        QTest::newRow("fraction rounds up") << u"2.5"_s << 10 << 13;
        QTest::newRow("whole number") << u"3"_s << 10 << 13;
        QTest::newRow("tiny fraction") << u"0.01"_s << 0 << 1;
        QTest::newRow("zero") << u"0"_s << 10 << 10;
        QTest::newRow("not a number") << u"两张"_s << 10 << 10;
        QTest::newRow("empty") << u""_s << 4 << 4;
        // The added part is capped at 1000000000, which gives 1000000010 with a limit of 10. That
        // still fits a 32-bit int, while converting 1e300 directly would be undefined behaviour.
        QTest::newRow("absurd") << u"1e300"_s << 10 << 1'000'000'010;
    }
    void retouchQuota() {
        QFETCH(QString, addServiceNum);
        QFETCH(int, originalLimit);
        QFETCH(int, quota);
        const auto limit = ServiceLimitData::fromJson({{u"add_service_num"_s, addServiceNum},
                                                       {u"add_service_price"_s, u"20"_s},
                                                       {u"add_service_unit"_s, u"张"_s},
                                                       {u"original_limit"_s, originalLimit}});
        QVERIFY(limit);
        QCOMPARE(limit->retouchQuota(), quota);
    }

    // Null and absent both decode to 0, but text is refused. The expected number counts only where
    // decodes is true, since the test returns early for a refused record.
    void refinedPicture_data() {
        QTest::addColumn<QJsonValue>("isMultiChosen");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("expected");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << 0;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << 0;
        QTest::newRow("one") << QJsonValue(1) << true << 1;
        QTest::newRow("text") << QJsonValue(u"1"_s) << false << 0;
        // The low 32 bits of 1 << 32 are all zero, so a careless narrowing would turn this value
        // into a valid-looking 0. The range has to be checked before the conversion.
        QTest::newRow("beyond 32 bits") << QJsonValue(qint64(1) << 32) << false << 0;
    }
    void refinedPicture() {
        QFETCH(QJsonValue, isMultiChosen);
        QFETCH(bool, decodes);
        QFETCH(int, expected);
        QJsonObject json = QJsonObject{
            {u"id"_s, 9},
            {u"name"_s, u"/apps/Tarnwick/1001_林小满/已精修/a.jpg"_s},
            {u"size"_s, 2048},
            {u"createtime"_s, 1},
            {u"updatetime"_s, 2},
            {u"url"_s, u"https://a/a.jpg"_s},
            {u"compressed_img_url"_s, u"https://a/a_c.jpg"_s},
            {u"contrast_img_url"_s, u""_s},
            {u"enable_display"_s, true},
            {u"is_life_photo"_s, false},
        };
        // Skipping the insert leaves the key out altogether, which keeps the absent case distinct
        // from the null one.
        if (!isMultiChosen.isUndefined())
            json.insert(u"is_multi_chosen"_s, isMultiChosen);
        const auto pic = RefinedPicListData::fromJson(json);
        QCOMPARE(pic.has_value(), decodes);
        if (!pic)
            return;
        QCOMPARE(pic->isMultiChosen, expected);
        // The listed value goes out as it came (0 where it was null or absent), and back in.
        const QJsonObject again = pic->toJson();
        QCOMPARE(again.value(u"is_multi_chosen"_s), QJsonValue(expected));
        // toJson writes is_multi_chosen even where it did not come in: the absent case grows from
        // 10 keys to 11, and the others keep their 11.
        QCOMPARE(again.size(), json.size() + (isMultiChosen.isUndefined() ? 1 : 0));
        const auto reread = RefinedPicListData::fromJson(again);
        QVERIFY(reread);
        // Once null or absent has become 0, a second round trip must change nothing more.
        QCOMPARE(reread->toJson(), again);
    }

    // A missing parameter and an empty one differ: the first falls back to {1}, the second gives
    // no codes at all. Pieces are judged one by one, so "0,x,1" loses only the x and keeps the
    // order of the rest.
    void statusParsing_data() {
        QTest::addColumn<QVariant>("value"); // invalid: no "status" parameter
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("no parameter") << QVariant() << QList<int>{1};
        QTest::newRow("in progress") << QVariant(u"0"_s) << QList<int>{0};
        QTest::newRow("ended group") << QVariant(u"2,10,11,12,110,111,112"_s)
                                     << QList<int>{2, 10, 11, 12, 110, 111, 112};
        QTest::newRow("junk piece dropped") << QVariant(u"0,x,1"_s) << QList<int>{0, 1};
        QTest::newRow("empty value") << QVariant(u""_s) << QList<int>{};
        QTest::newRow("fraction dropped") << QVariant(u"1.5,2"_s) << QList<int>{2};
        // The number has to be read in base 10; a conversion that detects the base from the prefix
        // would return 16 for this piece.
        QTest::newRow("hex is not decimal") << QVariant(u"0x10,3"_s) << QList<int>{3};
        QTest::newRow("blanks around") << QVariant(u" 3 , 4"_s) << QList<int>{3, 4};
    }
    void statusParsing() {
        QFETCH(QVariant, value);
        QFETCH(QList<int>, codes);
        // An invalid QVariant becomes nullopt and an empty text stays a present value. Using an
        // empty string for both would hide the difference that parse has to make.
        const std::optional<QString> query = value.isValid() ? std::optional(value.toString()) : std::nullopt;
        QCOMPARE(OrderStatusGroups::parse(query), codes);
    }

    void listQuerySendsFiltersOnlyWhenSet() {
        ManageOrderListQuery query;
        query.page = 2;
        query.userId = 2;
        query.statusCodes = {2, 10};
        QVariantMap sent = query.toQuery();
        // Unset and false are separate states of these two flags. Unset leaves the key out of the
        // query, whereas the false assigned to isCleared further down is sent as a value.
        QVERIFY(!sent.contains(u"is_cleared"_s));
        QVERIFY(!sent.contains(u"is_clearing"_s));
        // The codes go out as a list of numbers, not as the comma-separated text that
        // OrderStatusGroups::parse reads.
        QCOMPARE(sent.value(u"status"_s).toList(), (QVariantList{2, 10}));
        QCOMPARE(sent.value(u"pageSize"_s).toInt(), 30);
        QCOMPARE(sent.value(u"sort_field"_s).toString(), u"updatetime"_s);
        QCOMPARE(sent.value(u"sort_type"_s).toString(), u"desc"_s);
        query.isCleared = false;
        query.isClearing = true;
        sent = query.toQuery();
        QCOMPARE(sent.value(u"is_cleared"_s), QVariant(false));
        QCOMPARE(sent.value(u"is_clearing"_s), QVariant(true));
    }
};

TW_TEST_GUILESS_MAIN(OrderModelsTest)
#include "tst_ordermodels.moc"
