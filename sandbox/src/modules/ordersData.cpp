/*
 * Supplies the texts each side of an order sees and fills the database with invented orders.
 * insertOrder derives all varied content from the order's index by remainders, so the same index
 * gives the same theme, place, price and times, apart from a modification time capped at the
 * current moment. seedDemo creates users first, then 46 orders through insertOrder, and finally
 * pictures for the orders far enough along to have them. The inserts skip rows that already exist,
 * so a second seeding leaves edited records as they are.
 */
#include "ordersData.h"

#include "core/database.h"
#include "demoUsers.h"

#include <QDateTime>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Plain UTF-16 pointers keep the tables below constant data; a QString is made only when a row is
// written.
struct Place {
    const char16_t *name;
    const char16_t *address;
    const char16_t *city;
};

// 18 themes against 7 places: the two lengths share no factor, so a pairing repeats only after 126
// orders.
const char16_t *const kThemes[] = {u"毕业季校园写真", u"西湖婚纱外景",   u"亲子家庭合影",   u"汉服古风人像",
                                   u"城市夜景街拍",   u"情侣纪念日写真", u"个人职业形象照", u"宠物与主人合影",
                                   u"生日派对跟拍",   u"企业团队合影",   u"森系少女写真",   u"海边旅拍",
                                   u"孕期纪念写真",   u"闺蜜下午茶跟拍", u"樱花季人像",     u"复古胶片风",
                                   u"秋日银杏大道",   u"雪景人像"};

const Place kPlaces[] = {
    {u"西湖断桥", u"杭州市西湖区北山街", u"杭州"},
    {u"浙江大学紫金港校区", u"杭州市西湖区余杭塘路866号", u"杭州"},
    {u"外滩观景平台", u"上海市黄浦区中山东一路", u"上海"},
    {u"灵隐寺外广场", u"杭州市西湖区法云弄1号", u"杭州"},
    {u"良渚文化村", u"杭州市余杭区良渚街道", u"杭州"},
    {u"南京路步行街", u"上海市黄浦区南京东路", u"上海"},
    {u"林间影像棚拍区", u"杭州市拱墅区丽水路58号", u"杭州"},
};

struct GoodsType {
    int id;
    int parent;
    const char16_t *typeName;
    const char16_t *title;
};
const GoodsType kGoodsTypes[] = {
    {1, 0, u"写真拍摄", u"经典人像写真套餐"},
    {2, 0, u"视频跟拍", u"活动视频跟拍服务"},
    {3, 0, u"化妆造型", u"拍摄妆造一对一"},
};

// An unknown id falls back to the first type, and insertOrder then stores that type's id, title
// and name.
const GoodsType &goodsType(int id) {
    for (const GoodsType &type : kGoodsTypes) {
        if (type.id == id)
            return type;
    }
    return kGoodsTypes[0];
}

// Amounts are whole yuan here and stored as text, so 1054 becomes "1054.00".
QString money(int yuan) {
    return QString::number(yuan) + u".00"_s;
}

// 2025-05-01 00:00 in China Standard Time: demo orders are spread over the months after it.
constexpr qint64 kDemoEpoch = 1746028800;

} // namespace

// Any code other than 0 and 1 counts as ended, including codes this program does not list.
bool OrdersData::isEnded(int status) {
    return status != 0 && status != 1;
}

// The order of the checks matters: an ended status wins over any phase, and completion wins over
// the phase switch. Phase 6 with status 0 asks the buyer to choose pictures, while phase 6 with
// status 2 tells both sides the order was stopped. Each list fills the buyer's action, guide and
// route, then the seller's.
OrdersData::PhaseTexts OrdersData::phaseTexts(int phaseSort, int status) {
    if (isEnded(status))
        return {u"查看详情"_s, u"订单已中止"_s, u"orderDetail"_s,
                u"查看详情"_s, u"订单已中止"_s, u"orderDetail"_s};
    if (status == 1 || phaseSort >= 9)
        return {u"查看照片"_s, u"订单已完成"_s, u"manageImage"_s,
                u"查看照片"_s, u"订单已完成"_s, u"manageImage"_s};
    switch (phaseSort) {
    case 5:
        return {u"查看订单"_s,       u"摄影师正在整理原图，请耐心等待"_s,
                u"orderDetail"_s,    u"上传原图"_s,
                u"请上传拍摄原图"_s, u"manageImage"_s};
    case 6:
        return {u"去选片"_s,       u"原图已上传，请挑选需要精修的照片"_s,
                u"manageImage"_s,  u"查看选片"_s,
                u"等待顾客选片"_s, u"manageImage"_s};
    case 7:
        return {u"查看进度"_s, u"摄影师正在精修中"_s,         u"manageImage"_s,
                u"上传精修"_s, u"顾客已选片，请上传精修图"_s, u"manageImage"_s};
    case 8:
        return {u"确认收货"_s, u"精修图已交付，请确认收货"_s,   u"manageImage"_s,
                u"查看精修"_s, u"精修图已交付，等待顾客确认"_s, u"manageImage"_s};
    // Before the shoot both phases read the same.
    case 3:
    case 4:
        return {u"查看订单"_s, u"拍摄日当天请准时到达约定地点"_s, u"orderDetail"_s,
                u"查看订单"_s, u"请按约定时间完成拍摄"_s,         u"orderDetail"_s};
    // Catches the phases below 3, where payment is still due.
    default:
        return {u"去付款"_s,   u"订单待付款"_s,   u"orderPay"_s,
                u"查看订单"_s, u"等待顾客付款"_s, u"orderDetail"_s};
    }
}

// Writes the order, its attribute 16 and, for some ended orders, a vote. Both users must exist, as
// the tables refer to them and the order queries join them. The phase goes into the buyer's and
// the seller's column alike.
void OrdersData::insertOrder(const QSqlDatabase &db, const GeneratedOrder &order, qint64 nowSeconds) {
    const int i = order.index;
    const Place &place = kPlaces[i % std::size(kPlaces)];
    const GoodsType &type = goodsType(order.goodsTypeId);
    const QString theme = QString::fromUtf16(kThemes[i % std::size(kThemes)]);
    // The base lies between 299 and 1198. For index 5: 299 + 685 = 984, travel 2 × 50 = 100, no
    // service fee, discount 30, so the total is 1054.
    const int base = 299 + (i * 137) % 900;
    const int trans = (i % 3) * 50;
    const int service = (i % 4 == 0) ? 100 : 0;
    const int discount = (i % 5 == 0) ? 30 : 0;
    const int total = base + trans + service - discount;
    // One shoot every second day, starting between 09:00 and 10:30. Index 5 falls on 11 May 2025
    // at 09:30 and, lasting 2 + 2 hours, ends at 13:30.
    const qint64 begin = kDemoEpoch + qint64(i) * 86400 * 2 + 9 * 3600 + (i % 4) * 1800;
    const qint64 end = begin + (2 + i % 3) * 3600;
    // Every order changed at a different moment so sorting by modification time is unambiguous.
    const qint64 updated = qMin(nowSeconds, begin + 86400 + (i % 7) * 3600) - i;
    const bool ended = isEnded(order.status);
    runSql(
        db,
        u"INSERT INTO orders (id, buyer_id, seller_id, goods_id, goods_title, goods_type_id,"
        " goods_type_pid, type_name, theme, location_id, location_name, location_address, location_city,"
        " begin_time, end_time, total_price, refund, base_price, add_expense_people, add_expense_trans,"
        " add_expense_service, add_expense_assistant, discount, num_buyer, waitting_require_id, store_choice,"
        " status, cancel_asker_id, buyer_phase_sort, seller_phase_sort, comment_content, is_cleared,"
        " is_clearing, time_after_close, is_public_open, updatetime, original_limit, add_service_num,"
        " add_service_price, add_service_unit)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?,"
        " ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
        {order.id,
         order.buyerId,
         order.sellerId,
         300 + order.goodsTypeId * 10 + i % 5,
         QString::fromUtf16(type.title),
         type.id,
         type.parent,
         QString::fromUtf16(type.typeName),
         theme,
         100 + qint64(i % std::size(kPlaces)),
         QString::fromUtf16(place.name),
         QString::fromUtf16(place.address),
         QString::fromUtf16(place.city),
         begin,
         end,
         money(total),
         ended && i % 2 == 0 ? money(total / 2) : u"0.00"_s,
         money(base),
         u"0.00"_s,
         money(trans),
         money(service),
         u"0.00"_s,
         money(discount),
         1 + i % 2,
         0,
         i % 3 == 0 ? u"棚拍"_s : u"外景"_s,
         order.status,
         ended && i % 2 == 0 ? order.buyerId : 0,
         order.phase,
         order.phase,
         order.status == 1 && i % 2 == 0 ? u"拍得很用心，出片很满意！"_s : u""_s,
         order.isCleared,
         order.isClearing,
         order.status == 0 ? 0 : 30 - i % 30,
         i % 4 == 0 ? QVariant(1) : QVariant(),
         updated,
         10 + (i % 3) * 5,
         i % 4 == 1 ? u"2.5"_s : QString::number(i % 3),
         u"30.00"_s,
         u"张"_s});
    // Rework limit per retouched picture.
    runSql(db,
           u"INSERT INTO order_attrs (order_id, attr_id, value) VALUES (?, 16, ?) ON CONFLICT DO NOTHING"_s,
           {order.id, QString::number(2 + i % 2)});
    // The same condition as for the refund and cancel_asker_id above, so a vote exists exactly
    // where a refund is recorded. The amounts agree too: index 28 has a total of 685, and the
    // integer division gives 342 in both places.
    if (ended && i % 2 == 0) {
        runSql(db,
               u"INSERT INTO order_votes (order_id, refund, support_buyer_count, total_vote_count,"
               " updatetime) VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
               {order.id, money(total / 2), 1 + i % 4, 5, updated});
    }
}

// The demo buyer and seller are not created here and have to exist already. Order ids run from
// 1001 to 1046 in the order of the loops, so adding an order in an earlier loop shifts the ids of
// all later ones.
void OrdersData::seedDemo(const QSqlDatabase &db, qint64 nowSeconds) {
    const qint64 nowMs = nowSeconds * 1000;
    struct ExtraUser {
        qint64 id;
        const char16_t *phone;
        const char16_t *name;
        const char16_t *role;
        int avatar;
    };
    // 10002 is the second studio, used by the last loop; the other four are the buyers listed
    // below.
    const ExtraUser extras[] = {
        {10002, u"13800138002", u"青柠摄影", u"seller", 3}, {20002, u"13900139003", u"周一鸣", u"buyer", 2},
        {20003, u"13900139004", u"王可欣", u"buyer", 4},    {20004, u"13900139005", u"赵子涵", u"buyer", 5},
        {20005, u"13900139006", u"孙悦", u"buyer", 6},
    };
    for (const ExtraUser &user : extras) {
        runSql(db,
               u"INSERT INTO users (id, phone, name, role, avatar_url, created_ms)"
               " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
               {user.id, QString::fromUtf16(user.phone), QString::fromUtf16(user.name),
                QString::fromUtf16(user.role), u"static/avatars/default-%1.png"_s.arg(user.avatar), nowMs});
    }

    const qint64 buyers[] = {20002, 20003, 20004, 20005};
    // The loop below indexes this list directly, so its length has to stay at 16.
    const int inProgressPhases[] = {5, 6, 7, 8, 5, 6, 7, 8, 3, 4, 2, 5, 6, 7, 8, 5};
    const int endedStatuses[] = {2, 10, 11, 12, 110, 111, 112};
    int index = 0;
    qint64 id = 1001;
    // Hands out the next id and index on every call; both counters are shared by all the loops,
    // which keeps the content varied across the groups.
    auto add = [&](qint64 seller, qint64 buyer, int status, int phase, int goodsType, int cleared,
                   int clearing) {
        insertOrder(db,
                    GeneratedOrder{id++, seller, buyer, status, phase, goodsType, cleared, clearing, index++},
                    nowSeconds);
    };
    // In progress: every phase the client acts on, mostly photo shoots, a few of other goods types.
    for (int n = 0; n < 16; ++n) {
        const qint64 buyer = n % 2 == 0 ? DemoUsers::buyerId : buyers[(n / 2) % 4];
        add(DemoUsers::sellerId, buyer, 0, inProgressPhases[n], n % 5 == 4 ? 2 : (n == 9 ? 3 : 1), 0, 0);
    }
    // Completed: clean-up states spread over them.
    for (int n = 0; n < 12; ++n) {
        const qint64 buyer = n % 2 == 0 ? DemoUsers::buyerId : buyers[n % 4];
        add(DemoUsers::sellerId, buyer, 1, 9, n % 6 == 5 ? 2 : 1, n % 3 == 0 ? 1 : 0, n % 3 == 1 ? 1 : 0);
    }
    // Ended: every termination variant, some with a refund vote.
    for (int n = 0; n < 14; ++n) {
        const qint64 buyer = n % 2 == 0 ? DemoUsers::buyerId : buyers[n % 4];
        add(DemoUsers::sellerId, buyer, endedStatuses[n % 7], 5 + n % 3, n % 4 == 3 ? 3 : 1,
            n % 4 == 0 ? 1 : 0, n % 4 == 1 ? 1 : 0);
    }
    // The demo buyer also ordered from another studio.
    for (int n = 0; n < 4; ++n)
        add(10002, DemoUsers::buyerId, n < 3 ? 0 : 1, n < 3 ? 6 + n : 9, 1, 0, 0);

    // Retouched pictures of the orders past retouching: some shown publicly, one life photo.
    QSqlQuery delivered = runSql(
        db,
        u"SELECT id, updatetime FROM orders WHERE seller_phase_sort >= 8 AND status IN (0, 1) ORDER BY id"_s);
    // The rows are collected first, so the inserts do not run while the SELECT is still being
    // stepped through.
    QList<std::pair<qint64, qint64>> orders;
    while (delivered.next())
        orders.append({delivered.value(0).toLongLong(), delivered.value(1).toLongLong()});
    for (const auto &[orderId, updated] : orders) {
        for (int n = 0; n < 5; ++n) {
            // Ten ids are set aside per order, of which five are used: order 1017 gets 10170 to
            // 10174. More than ten pictures would run into the next order's ids.
            const qint64 picId = orderId * 10 + n;
            runSql(
                db,
                u"INSERT INTO order_refined_pics (id, order_id, name, size, createtime, updatetime,"
                " is_multi_chosen, enable_display, is_life_photo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"_s,
                {picId, orderId, u"DSC_%1.jpg"_s.arg(picId), 2'400'000 + n * 131'072, updated - 3600 + n,
                 updated - 1800 + n, n == 1 ? QVariant(1) : QVariant(), n < 3 ? 1 : 0, n == 4 ? 1 : 0});
        }
    }
}
