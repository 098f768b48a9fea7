#include "ordersModule.h"

#include "core/configCipher.h"
#include "core/jsonReader.h"
#include "core/sandboxContext.h"
#include "core/sandboxSettings.h"
#include "ordersData.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

// Paged lists: pages from 1 to maxPage of 1 to maxPageSize entries. The bound keeps the offset
// (page - 1) × pageSize far from overflowing; no real list comes near it.
constexpr qint64 maxPage = 1'000'000;
constexpr qint64 maxPageSize = 100;

const QString kOrderSelect =
    u"SELECT o.*, b.name AS buyer_name, b.avatar_url AS buyer_avatar, s.name AS seller_name,"
    " s.avatar_url AS seller_avatar, v.id AS vote_id, v.refund AS vote_refund,"
    " v.support_buyer_count AS vote_support, v.total_vote_count AS vote_total, v.updatetime AS "
    "vote_updatetime"
    " FROM orders o JOIN users b ON b.id = o.buyer_id JOIN users s ON s.id = o.seller_id"
    " LEFT JOIN order_votes v ON v.order_id = o.id"_s;

QString absolute(const SandboxContext &context, const QString &path) {
    if (path.startsWith(u"http://"_s) || path.startsWith(u"https://"_s))
        return path;
    return context.baseUrl() + (path.startsWith(u'/') ? path.mid(1) : path);
}

QString avatarUrl(const SandboxContext &context, const QString &stored, qint64 userId) {
    return absolute(context,
                    stored.isEmpty() ? u"static/avatars/default-%1.png"_s.arg(userId % 6 + 1) : stored);
}

QString coverUrl(const SandboxContext &context, qint64 orderId) {
    return absolute(context, u"static/orders/covers/%1.jpg"_s.arg(orderId));
}

qint64 integer(const QSqlQuery &row, const char *column) {
    return row.value(QString::fromLatin1(column)).toLongLong();
}
QString text(const QSqlQuery &row, const char *column) {
    return row.value(QString::fromLatin1(column)).toString();
}

QJsonObject listRow(const QSqlQuery &row, const SandboxContext &context) {
    const qint64 id = integer(row, "id");
    const int status = int(integer(row, "status"));
    const OrdersData::PhaseTexts phase =
        OrdersData::phaseTexts(int(integer(row, "seller_phase_sort")), status);
    QJsonValue vote = QJsonValue::Null;
    if (!row.value(u"vote_id"_s).isNull()) {
        vote = QJsonObject{{u"id"_s, integer(row, "vote_id")},
                           {u"refund"_s, text(row, "vote_refund")},
                           {u"support_buyer_count"_s, integer(row, "vote_support")},
                           {u"total_vote_count"_s, integer(row, "vote_total")},
                           {u"updatetime"_s, integer(row, "vote_updatetime")}};
    }
    return {
        {u"begin_time"_s, integer(row, "begin_time")},
        {u"buyer_avatar_url"_s, avatarUrl(context, text(row, "buyer_avatar"), integer(row, "buyer_id"))},
        {u"buyer_id"_s, integer(row, "buyer_id")},
        {u"buyer_name"_s, text(row, "buyer_name")},
        {u"buyer_phase_guide"_s, phase.buyerGuide},
        {u"buyer_phase_sort"_s, integer(row, "buyer_phase_sort")},
        {u"comment_content"_s, text(row, "comment_content")},
        {u"cover_url"_s, coverUrl(context, id)},
        {u"end_time"_s, integer(row, "end_time")},
        {u"goods_id"_s, integer(row, "goods_id")},
        {u"goods_title"_s, text(row, "goods_title")},
        {u"goods_type_id"_s, integer(row, "goods_type_id")},
        {u"goods_type_pid"_s, integer(row, "goods_type_pid")},
        {u"type_name"_s, text(row, "type_name")},
        {u"id"_s, id},
        {u"location_name"_s, text(row, "location_name")},
        {u"seller_avatar_url"_s, avatarUrl(context, text(row, "seller_avatar"), integer(row, "seller_id"))},
        {u"seller_id"_s, integer(row, "seller_id")},
        {u"seller_name"_s, text(row, "seller_name")},
        {u"seller_phase_guide"_s, phase.sellerGuide},
        {u"seller_phase_sort"_s, integer(row, "seller_phase_sort")},
        {u"theme"_s, text(row, "theme")},
        {u"total_price"_s, text(row, "total_price")},
        {u"txim_group_id"_s, u"@MLRD#%1"_s.arg(id)},
        {u"cancel_asker_id"_s, integer(row, "cancel_asker_id")},
        {u"status"_s, status},
        {u"refund"_s, text(row, "refund")},
        {u"vote_info"_s, vote},
        {u"is_clearing"_s, integer(row, "is_clearing") != 0},
        {u"time_after_close"_s, integer(row, "time_after_close")},
        {u"updatetime"_s, integer(row, "updatetime")},
    };
}

QJsonObject simpleInfo(const QSqlQuery &row, const SandboxContext &context) {
    const qint64 id = integer(row, "id");
    const int status = int(integer(row, "status"));
    const int buyerPhase = int(integer(row, "buyer_phase_sort"));
    const int sellerPhase = int(integer(row, "seller_phase_sort"));
    const OrdersData::PhaseTexts buyerTexts = OrdersData::phaseTexts(buyerPhase, status);
    const OrdersData::PhaseTexts sellerTexts = OrdersData::phaseTexts(sellerPhase, status);
    QJsonObject info{
        {u"begin_time"_s, integer(row, "begin_time")},
        {u"buyer_id"_s, integer(row, "buyer_id")},
        {u"buyer_phase_info"_s, QJsonObject{{u"buyer_action"_s, buyerTexts.buyerAction},
                                            {u"buyer_guide"_s, buyerTexts.buyerGuide},
                                            {u"buyer_phase_sort"_s, buyerPhase},
                                            {u"buyer_route"_s, buyerTexts.buyerRoute}}},
        {u"end_time"_s, integer(row, "end_time")},
        {u"goods_id"_s, integer(row, "goods_id")},
        {u"cover_url"_s, coverUrl(context, id)},
        {u"goods_type_id"_s, integer(row, "goods_type_id")},
        {u"goods_type_pid"_s, integer(row, "goods_type_pid")},
        {u"location_id"_s, integer(row, "location_id")},
        {u"location_name"_s, text(row, "location_name")},
        {u"num_buyer"_s, integer(row, "num_buyer")},
        {u"seller_id"_s, integer(row, "seller_id")},
        {u"seller_phase_info"_s, QJsonObject{{u"seller_action"_s, sellerTexts.sellerAction},
                                             {u"seller_guide"_s, sellerTexts.sellerGuide},
                                             {u"seller_phase_sort"_s, sellerPhase},
                                             {u"seller_route"_s, sellerTexts.sellerRoute}}},
        {u"total_price"_s, text(row, "total_price")},
        {u"refund"_s, text(row, "refund")},
        {u"base_price"_s, text(row, "base_price")},
        {u"add_expense_people"_s, text(row, "add_expense_people")},
        {u"add_expense_trans"_s, text(row, "add_expense_trans")},
        {u"add_expense_service"_s, text(row, "add_expense_service")},
        {u"add_expense_assistant"_s, text(row, "add_expense_assistant")},
        {u"discount"_s, text(row, "discount")},
        {u"type_name"_s, text(row, "type_name")},
        {u"goods_title"_s, text(row, "goods_title")},
        {u"theme"_s, text(row, "theme")},
        {u"location_address"_s, text(row, "location_address")},
        {u"location_city"_s, text(row, "location_city")},
        {u"waitting_require_id"_s, integer(row, "waitting_require_id")},
        {u"store_choice"_s, text(row, "store_choice")},
        {u"status"_s, status},
        {u"cancel_asker_id"_s, integer(row, "cancel_asker_id")},
        {u"buyer_name"_s, text(row, "buyer_name")},
        {u"seller_name"_s, text(row, "seller_name")},
        {u"buyer_avatar_url"_s, avatarUrl(context, text(row, "buyer_avatar"), integer(row, "buyer_id"))},
        {u"seller_avatar_url"_s, avatarUrl(context, text(row, "seller_avatar"), integer(row, "seller_id"))},
        {u"txim_group_id"_s, u"@MLRD#%1"_s.arg(id)},
    };
    if (!row.value(u"is_public_open"_s).isNull())
        info.insert(u"is_public_open"_s, integer(row, "is_public_open"));
    return info;
}

struct Parties {
    qint64 buyerId = 0;
    qint64 sellerId = 0;
};

// The order's two sides; refuses everybody else. Every read and write of one order goes through
// here.
Parties requireParty(const ApiCall &call, qint64 orderId) {
    QSqlQuery row = runSql(call.db(), u"SELECT buyer_id, seller_id FROM orders WHERE id = ?"_s, {orderId});
    if (!row.next())
        throw ApiError::notFound(u"订单不存在"_s);
    const Parties parties{row.value(0).toLongLong(), row.value(1).toLongLong()};
    if (call.userId() != parties.buyerId && call.userId() != parties.sellerId)
        throw ApiError::forbidden(u"无权访问该订单"_s);
    return parties;
}

std::optional<bool> flag(const ApiCall &call, const QString &key) {
    const std::optional<QString> value = call.optionalQuery(key);
    if (!value)
        return std::nullopt;
    if (*value == u"true"_s || *value == u"1"_s)
        return true;
    if (*value == u"false"_s || *value == u"0"_s)
        return false;
    throw ApiError::badRequest(u"参数 "_s + key + u" 应为 true 或 false"_s);
}

QString likePattern(const QString &word) {
    QString escaped = word;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

// A landscape in colours derived from `seed`: enough variety that covers can be told apart.
QByteArray landscapeJpeg(qint64 seed, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int hue = int((seed * 47) % 360);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 255));
    painter.fillRect(image.rect(), sky);
    const qreal w = size.width(), h = size.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 255, 220));
    painter.drawEllipse(QPointF(w * (0.2 + (seed % 5) * 0.15), h * 0.3), h * 0.1, h * 0.1);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, h);
        const int peaks = 3 + int((seed + layer) % 3);
        for (int p = 0; p <= peaks; ++p) {
            const qreal x = w * p / peaks;
            const qreal y = h * (0.45 + 0.12 * layer + 0.1 * (((seed >> p) + p + layer) % 3) / 2.0);
            hills.lineTo(x, y);
        }
        hills.lineTo(w, h);
        hills.closeSubpath();
        painter.setBrush(QColor::fromHsv((hue + 100 + layer * 20) % 360, 110 + layer * 40, 200 - layer * 50));
        painter.drawPath(hills);
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

HttpResponse json(const QJsonObject &object) {
    HttpResponse response;
    response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace

QList<Migration> OrdersModule::migrations() const {
    const Migration orders{
        u"CREATE TABLE orders (id INTEGER PRIMARY KEY, buyer_id INTEGER NOT NULL REFERENCES users(id),"
        " seller_id INTEGER NOT NULL REFERENCES users(id), goods_id INTEGER NOT NULL,"
        " goods_title TEXT NOT NULL, goods_type_id INTEGER NOT NULL, goods_type_pid INTEGER NOT NULL,"
        " type_name TEXT NOT NULL, theme TEXT NOT NULL, location_id INTEGER NOT NULL,"
        " location_name TEXT NOT NULL, location_address TEXT NOT NULL, location_city TEXT NOT NULL,"
        " begin_time INTEGER NOT NULL, end_time INTEGER NOT NULL, total_price TEXT NOT NULL,"
        " refund TEXT NOT NULL, base_price TEXT NOT NULL, add_expense_people TEXT NOT NULL,"
        " add_expense_trans TEXT NOT NULL, add_expense_service TEXT NOT NULL,"
        " add_expense_assistant TEXT NOT NULL, discount TEXT NOT NULL, num_buyer INTEGER NOT NULL,"
        " waitting_require_id INTEGER NOT NULL, store_choice TEXT NOT NULL, status INTEGER NOT NULL,"
        " cancel_asker_id INTEGER NOT NULL, buyer_phase_sort INTEGER NOT NULL,"
        " seller_phase_sort INTEGER NOT NULL, comment_content TEXT NOT NULL, is_cleared INTEGER NOT NULL,"
        " is_clearing INTEGER NOT NULL, time_after_close INTEGER NOT NULL, is_public_open INTEGER,"
        " updatetime INTEGER NOT NULL, original_limit INTEGER NOT NULL, add_service_num TEXT NOT NULL,"
        " add_service_price TEXT NOT NULL, add_service_unit TEXT NOT NULL)"_s,
        u"CREATE INDEX orders_by_seller ON orders (seller_id, status)"_s,
        u"CREATE INDEX orders_by_buyer ON orders (buyer_id, status)"_s,
        u"CREATE TABLE order_votes (id INTEGER PRIMARY KEY,"
        " order_id INTEGER NOT NULL UNIQUE REFERENCES orders(id), refund TEXT NOT NULL,"
        " support_buyer_count INTEGER NOT NULL, total_vote_count INTEGER NOT NULL,"
        " updatetime INTEGER NOT NULL)"_s,
        u"CREATE TABLE order_attrs (order_id INTEGER NOT NULL REFERENCES orders(id),"
        " attr_id INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY (order_id, attr_id))"_s,
        u"CREATE TABLE order_refined_pics (id INTEGER PRIMARY KEY,"
        " order_id INTEGER NOT NULL REFERENCES orders(id), name TEXT NOT NULL, size INTEGER NOT NULL,"
        " createtime INTEGER NOT NULL, updatetime INTEGER NOT NULL, is_multi_chosen INTEGER,"
        " enable_display INTEGER NOT NULL, is_life_photo INTEGER NOT NULL)"_s,
        u"CREATE INDEX refined_by_order ON order_refined_pics (order_id)"_s,
        u"CREATE TABLE seller_disk_access (seller_id INTEGER PRIMARY KEY REFERENCES users(id),"
        " access_token TEXT NOT NULL, created_ms INTEGER NOT NULL)"_s,
    };
    // Order 0 holds the file page's own uploads, which belong to no order.
    const Migration originalPicLogs{
        u"CREATE TABLE original_pic_logs (id INTEGER PRIMARY KEY,"
        " user_id INTEGER NOT NULL REFERENCES users(id), order_id INTEGER NOT NULL, url TEXT NOT NULL,"
        " compressed_img_url TEXT NOT NULL, size INTEGER NOT NULL, width INTEGER NOT NULL,"
        " height INTEGER NOT NULL, local_path TEXT NOT NULL, upload_platform INTEGER NOT NULL,"
        " count INTEGER NOT NULL, name TEXT NOT NULL, is_picked INTEGER NOT NULL,"
        " is_bought INTEGER NOT NULL, createtime INTEGER NOT NULL)"_s,
        u"CREATE INDEX original_pic_logs_by_order ON original_pic_logs (order_id, user_id)"_s,
    };
    return {orders, originalPicLogs};
}

void OrdersModule::registerRoutes(Router &router) {
    registerListRoute(router);
    registerOrderInfoRoutes(router);
    registerPictureRoutes(router);
    registerUploadRoutes(router);
    registerHelperRoutes(router);
}

void OrdersModule::registerListRoute(Router &router) {
    router.get(
        u"/mobileapp/order/order_info/get_order_list"_s, Access::Session, [](ApiCall &call) -> ApiReply {
            const qint64 userId = call.queryInteger(u"user_id"_s);
            if (userId != call.userId())
                throw ApiError::forbidden(u"无权查看其他用户的订单"_s);
            const qint64 page = call.queryInteger(u"page"_s);
            const qint64 pageSize = call.queryInteger(u"pageSize"_s);
            if (page < 1 || page > maxPage)
                throw ApiError::badRequest(u"page"_s);
            if (pageSize < 1 || pageSize > maxPageSize)
                throw ApiError::badRequest(u"pageSize"_s);

            QString where = u" WHERE (o.buyer_id = ? OR o.seller_id = ?)"_s;
            QVariantList values{userId, userId};
            const QList<qint64> statuses = call.queryIntegerList(u"status"_s);
            if (!statuses.isEmpty()) {
                QStringList marks;
                for (qint64 status : statuses) {
                    marks << u"?"_s;
                    values << status;
                }
                where += u" AND o.status IN ("_s + marks.join(u", "_s) + u')';
            }
            // Every word must appear in the buyer, the seller, the theme or the place.
            const QStringList words = call.optionalQuery(u"keywords"_s)
                                          .value_or(QString())
                                          .simplified()
                                          .split(u' ', Qt::SkipEmptyParts);
            if (words.size() > 10)
                throw ApiError::badRequest(u"keywords"_s);
            for (const QString &word : words) {
                where += u" AND (b.name LIKE ? ESCAPE '\\' OR s.name LIKE ? ESCAPE '\\' OR o.theme LIKE ? "
                         u"ESCAPE '\\'"
                         " OR o.location_name LIKE ? ESCAPE '\\' OR o.location_address LIKE ? ESCAPE '\\')"_s;
                const QString pattern = likePattern(word.left(100));
                for (int i = 0; i < 5; ++i)
                    values << pattern;
            }
            if (const std::optional<bool> cleared = flag(call, u"is_cleared"_s)) {
                where += u" AND o.is_cleared = ?"_s;
                values << int(*cleared);
            }
            if (const std::optional<bool> clearing = flag(call, u"is_clearing"_s)) {
                where += u" AND o.is_clearing = ?"_s;
                values << int(*clearing);
            }

            // Only these expressions ever reach the statement; the client's text selects one of them.
            static const QHash<QString, QString> sortColumns{
                {u"updatetime"_s, u"o.updatetime"_s},
                {u"begin_time"_s, u"o.begin_time"_s},
                {u"total_price"_s, u"CAST(o.total_price AS REAL)"_s}};
            const QString order = call.orderByFromQuery(sortColumns, u"o.id"_s);

            values << pageSize << (page - 1) * pageSize;
            QSqlQuery rows = runSql(call.db(), kOrderSelect + where + order + u" LIMIT ? OFFSET ?"_s, values);
            QJsonArray list;
            while (rows.next())
                list.append(listRow(rows, call.context()));
            return list;
        });
}

void OrdersModule::registerOrderInfoRoutes(Router &router) {
    router.get(u"mobileapp/order/orderlifecycle/get_simple_order_info"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   QSqlQuery row = runSql(call.db(), kOrderSelect + u" WHERE o.id = ?"_s, {orderId});
                   if (!row.next())
                       throw ApiError::notFound(u"订单不存在"_s);
                   return simpleInfo(row, call.context());
               });

    router.get(u"mobileapp/order/orderlifecycle/get_only_order_phase"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   QSqlQuery row = runSql(
                       call.db(),
                       u"SELECT buyer_phase_sort, seller_phase_sort, status FROM orders WHERE id = ?"_s,
                       {orderId});
                   row.next();
                   return QJsonObject{{u"buyer_phase_sort"_s, row.value(0).toLongLong()},
                                      {u"seller_phase_sort"_s, row.value(1).toLongLong()},
                                      {u"status"_s, row.value(2).toLongLong()}};
               });

    router.get(u"/mobileapp/order/order_info/get_service_limit"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   QSqlQuery row =
                       runSql(call.db(),
                              u"SELECT add_service_num, add_service_price, add_service_unit, original_limit"
                              " FROM orders WHERE id = ?"_s,
                              {orderId});
                   row.next();
                   return QJsonObject{{u"add_service_num"_s, row.value(0).toString()},
                                      {u"add_service_price"_s, row.value(1).toString()},
                                      {u"add_service_unit"_s, row.value(2).toString()},
                                      {u"original_limit"_s, row.value(3).toLongLong()}};
               });

    router.get(
        u"/mobileapp/order/order_info/get_order_attr"_s, Access::Session, [](ApiCall &call) -> ApiReply {
            const qint64 orderId = call.queryInteger(u"order_id"_s);
            const qint64 attrId = call.queryInteger(u"attr_id"_s);
            requireParty(call, orderId);
            QSqlQuery row =
                runSql(call.db(), u"SELECT value FROM order_attrs WHERE order_id = ? AND attr_id = ?"_s,
                       {orderId, attrId});
            // An attribute never set reads as the empty text.
            return QJsonValue(row.next() ? row.value(0).toString() : QString());
        });

    router.get(u"/mobileapp/order/order_info/get_refined_pic_list"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   QString sql = u"SELECT id, name, size, createtime, updatetime, is_multi_chosen, "
                                 u"enable_display, is_life_photo"
                                 " FROM order_refined_pics WHERE order_id = ?"_s;
                   QVariantList values{orderId};
                   // enable_display: 1 shown publicly, 0 not shown, -1 (or absent) either.
                   const qint64 display = call.optionalQueryInteger(u"enable_display"_s).value_or(-1);
                   if (display == 0 || display == 1) {
                       sql += u" AND enable_display = ?"_s;
                       values << display;
                   }
                   if (const std::optional<qint64> life = call.optionalQueryInteger(u"is_life_photo"_s)) {
                       sql += u" AND is_life_photo = ?"_s;
                       values << (*life != 0 ? 1 : 0);
                   }
                   sql += u" ORDER BY id"_s;
                   if (const std::optional<qint64> pageSize = call.optionalQueryInteger(u"pageSize"_s)) {
                       const qint64 page = call.optionalQueryInteger(u"page"_s).value_or(1);
                       if (page < 1 || page > maxPage)
                           throw ApiError::badRequest(u"page"_s);
                       if (*pageSize < 1 || *pageSize > maxPageSize)
                           throw ApiError::badRequest(u"pageSize"_s);
                       sql += u" LIMIT ? OFFSET ?"_s;
                       values << *pageSize << (page - 1) * *pageSize;
                   }
                   QSqlQuery rows = runSql(call.db(), sql, values);
                   QJsonArray list;
                   while (rows.next()) {
                       const qint64 id = rows.value(0).toLongLong();
                       const QString picture =
                           absolute(call.context(), u"static/orders/pictures/%1.jpg"_s.arg(id));
                       list.append(QJsonObject{
                           {u"id"_s, id},
                           {u"name"_s, rows.value(1).toString()},
                           {u"size"_s, rows.value(2).toLongLong()},
                           {u"createtime"_s, rows.value(3).toLongLong()},
                           {u"updatetime"_s, rows.value(4).toLongLong()},
                           {u"url"_s, picture},
                           {u"compressed_img_url"_s, QString(picture + u"?size=small"_s)},
                           {u"contrast_img_url"_s, QString()},
                           {u"is_multi_chosen"_s,
                            rows.value(5).isNull() ? QJsonValue() : QJsonValue(rows.value(5).toLongLong())},
                           {u"enable_display"_s, rows.value(6).toLongLong() != 0},
                           {u"is_life_photo"_s, rows.value(7).toLongLong() != 0},
                       });
                   }
                   return list;
               });

    router.post(
        u"mobileapp/order/orderlifecycle/post_update_order_info"_s, Access::Session,
        [](ApiCall &call) -> ApiReply {
            const qint64 orderId = call.body().integer(u"order_id"_s);
            const qint64 buyerPhase = call.body().integer(u"buyer_phase_sort"_s);
            const qint64 sellerPhase = call.body().integer(u"seller_phase_sort"_s);
            requireParty(call, orderId);
            if (buyerPhase < 1 || buyerPhase > 20 || sellerPhase < 1 || sellerPhase > 20)
                throw ApiError::badRequest(u"阶段编号无效"_s);
            QSqlQuery status = runSql(call.db(), u"SELECT status FROM orders WHERE id = ?"_s, {orderId});
            status.next();
            if (OrdersData::isEnded(status.value(0).toInt()))
                return ApiReply::failure(ApiError::ErrorCode::forbidden, u"订单已中止，无法更新阶段"_s);
            runSql(
                call.db(),
                u"UPDATE orders SET buyer_phase_sort = ?, seller_phase_sort = ?, updatetime = ? WHERE id = ?"_s,
                {buyerPhase, sellerPhase, call.nowMs() / 1000, orderId});
            return ApiReply();
        });

    // The seller's cloud-disk access token for the order, sealed like the configuration payload.
    // Both sides of the order may read it: the picture workspace of either side works on the
    // seller's disk.
    router.get(u"mobileapp/order/order_info/get_seller_baidu_disk_access"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   const Parties parties = requireParty(call, orderId);
                   runSql(call.db(),
                          u"INSERT INTO seller_disk_access (seller_id, access_token, created_ms)"
                          " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"_s,
                          {parties.sellerId, randomHex(32), call.nowMs()});
                   QSqlQuery row =
                       runSql(call.db(), u"SELECT access_token FROM seller_disk_access WHERE seller_id = ?"_s,
                              {parties.sellerId});
                   row.next();
                   const QByteArray payload =
                       QJsonDocument(QJsonObject{{u"access_token"_s, row.value(0).toString()},
                                                 {u"expires_in"_s, 2592000},
                                                 {u"seller_id"_s, parties.sellerId}})
                           .toJson(QJsonDocument::Compact);
                   const std::optional<QByteArray> sealed =
                       ConfigCipher::seal(call.context().settings().configKey().toUtf8(), payload);
                   if (!sealed)
                       throw ApiError::internal(u"cannot seal the disk access"_s);
                   return QJsonValue(QString::fromLatin1(*sealed));
               });
}

void OrdersModule::registerPictureRoutes(Router &router) {
    router.raw(
        "GET", u"/static/orders/"_s,
        [this](const HttpRequest &request, SandboxContext &) {
            static const QRegularExpression name(u"^/static/orders/(covers|pictures)/(\\d{1,12})\\.jpg$"_s);
            const QRegularExpressionMatch match = name.match(request.path);
            if (!match.hasMatch())
                throw ApiError{ApiError::ErrorCode::notFound, u"文件不存在"_s, 404};
            const bool cover = match.captured(1) == u"covers"_s;
            const bool small = request.query().queryItemValue(u"size"_s) == u"small"_s;
            const QSize size = small ? QSize(320, 240) : (cover ? QSize(640, 480) : QSize(1200, 900));
            const qint64 seed = match.captured(2).toLongLong();
            const QString key =
                match.captured(1) + u'/' + QString::number(seed) + u'@' + QString::number(size.width());
            QByteArray *jpeg = m_pictures.object(key);
            if (!jpeg) {
                jpeg = new QByteArray(landscapeJpeg(cover ? seed : seed * 7 + 3, size));
                m_pictures.insert(key, jpeg, jpeg->size());
            }
            HttpResponse response;
            response.contentType = "image/jpeg";
            response.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=86400")});
            response.body = *jpeg;
            return response;
        },
        Router::defaultBodyLimit, true);
}

void OrdersModule::registerUploadRoutes(Router &router) {
    // The record of one uploaded original: into an order by its seller, or with order 0 from the
    // file page, where it belongs to the uploader alone.
    router.post(
        u"/mobileapp/order/order_upload/post_one_original_pic"_s, Access::Session,
        [](ApiCall &call) -> ApiReply {
            const JsonReader &body = call.body();
            const qint64 orderId = body.integer(u"order_id"_s);
            if (orderId < 0)
                throw ApiError::badRequest(u"订单编号无效"_s);
            if (orderId > 0 && requireParty(call, orderId).sellerId != call.userId())
                throw ApiError::forbidden(u"只有卖家可以上传原图"_s);
            const QString url = body.string(u"url"_s);
            const QString compressedUrl = body.string(u"compressed_img_url"_s);
            const QString name = body.string(u"name"_s);
            if (url.isEmpty() || compressedUrl.isEmpty() || name.isEmpty())
                throw ApiError::badRequest(u"图片地址和名称不能为空"_s);
            const qint64 size = body.integer(u"size"_s);
            const qint64 width = body.integer(u"width"_s);
            const qint64 height = body.integer(u"height"_s);
            if (size < 0 || width < 0 || height < 0)
                throw ApiError::badRequest(u"图片尺寸无效"_s);
            const QSqlQuery inserted = runSql(
                call.db(),
                u"INSERT INTO original_pic_logs (user_id, order_id, url, compressed_img_url, size, width,"
                " height, local_path, upload_platform, count, name, is_picked, is_bought, createtime)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {call.userId(), orderId, url, compressedUrl, size, width, height,
                 body.string(u"local_path"_s), body.integer(u"upload_platform"_s), body.integer(u"count"_s),
                 name, body.optionalInteger(u"is_picked"_s).value_or(0),
                 body.optionalInteger(u"is_bought"_s).value_or(0), call.nowMs() / 1000});
            return QJsonValue(inserted.lastInsertId().toLongLong());
        });
}

void OrdersModule::registerHelperRoutes(Router &router) {
    // {"count": N, "sellerId": S, "buyerId": B, "status": 0, "goodsTypeId": 1, "phase": 5} → {"firstId",
    // "lastId"}
    router.raw("POST", u"/sandbox/orders/generate"_s,
               [](const HttpRequest &request, SandboxContext &context) {
                   const JsonReader body = JsonReader::parse(request.body);
                   const qint64 count = body.integer(u"count"_s);
                   if (count < 1 || count > 100000)
                       throw ApiError::badRequest(u"count"_s);
                   QSqlDatabase db = context.db();
                   Transaction transaction(db);
                   QSqlQuery last = runSql(db, u"SELECT COALESCE(MAX(id), 100000) FROM orders"_s);
                   last.next();
                   const qint64 firstId = qMax<qint64>(last.value(0).toLongLong() + 1, 100001);
                   for (qint64 n = 0; n < count; ++n) {
                       OrdersData::GeneratedOrder order;
                       order.id = firstId + n;
                       order.sellerId = body.integer(u"sellerId"_s);
                       order.buyerId = body.integer(u"buyerId"_s);
                       order.status = int(body.optionalInteger(u"status"_s).value_or(0));
                       order.phase = int(body.optionalInteger(u"phase"_s).value_or(5));
                       order.goodsTypeId = int(body.optionalInteger(u"goodsTypeId"_s).value_or(1));
                       order.index = int(order.id % 100000);
                       OrdersData::insertOrder(db, order, context.clock().nowMs() / 1000);
                   }
                   transaction.commit();
                   return json({{u"firstId"_s, firstId}, {u"lastId"_s, firstId + count - 1}});
               });

    // {"orderId": N, "attrId": 16, "value": "3"} (value null removes the attribute)
    router.raw("POST", u"/sandbox/orders/attr"_s, [](const HttpRequest &request, SandboxContext &context) {
        const JsonReader body = JsonReader::parse(request.body);
        const qint64 orderId = body.integer(u"orderId"_s);
        const qint64 attrId = body.integer(u"attrId"_s);
        if (const std::optional<QString> value = body.optionalString(u"value"_s))
            runSql(context.db(),
                   u"INSERT OR REPLACE INTO order_attrs (order_id, attr_id, value) VALUES (?, ?, ?)"_s,
                   {orderId, attrId, *value});
        else
            runSql(context.db(), u"DELETE FROM order_attrs WHERE order_id = ? AND attr_id = ?"_s,
                   {orderId, attrId});
        return json({{u"ok"_s, true}});
    });

    // {"orderId": N, "addServiceNum": "2.5", "originalLimit": 10}
    router.raw(
        "POST", u"/sandbox/orders/service_limit"_s, [](const HttpRequest &request, SandboxContext &context) {
            const JsonReader body = JsonReader::parse(request.body);
            runSql(context.db(), u"UPDATE orders SET add_service_num = ?, original_limit = ? WHERE id = ?"_s,
                   {body.string(u"addServiceNum"_s), body.integer(u"originalLimit"_s),
                    body.integer(u"orderId"_s)});
            return json({{u"ok"_s, true}});
        });
}

void OrdersModule::seedDemo(SandboxContext &context) {
    OrdersData::seedDemo(context.db(), context.clock().nowMs() / 1000);
}

QJsonObject OrdersModule::dumpState(SandboxContext &context) const {
    QJsonObject byStatus;
    QSqlQuery counts =
        runSql(context.db(), u"SELECT status, COUNT(*) FROM orders GROUP BY status ORDER BY status"_s);
    while (counts.next())
        byStatus.insert(counts.value(0).toString(), counts.value(1).toLongLong());
    QJsonArray phases;
    QSqlQuery rows =
        runSql(context.db(),
               u"SELECT id, buyer_phase_sort, seller_phase_sort FROM orders WHERE id < 100000 ORDER BY id"_s);
    while (rows.next())
        phases.append(QJsonObject{{u"id"_s, rows.value(0).toLongLong()},
                                  {u"buyerPhase"_s, rows.value(1).toLongLong()},
                                  {u"sellerPhase"_s, rows.value(2).toLongLong()}});
    QJsonArray disk;
    QSqlQuery tokens =
        runSql(context.db(), u"SELECT seller_id, access_token FROM seller_disk_access ORDER BY seller_id"_s);
    while (tokens.next())
        disk.append(QJsonObject{{u"sellerId"_s, tokens.value(0).toLongLong()},
                                {u"tokenPrefix"_s, tokens.value(1).toString().left(8)}});
    QJsonArray originals;
    QSqlQuery logs = runSql(context.db(),
                            u"SELECT id, user_id, order_id, name, size, width, height, upload_platform, count"
                            " FROM original_pic_logs ORDER BY id"_s);
    while (logs.next())
        originals.append(QJsonObject{{u"id"_s, logs.value(0).toLongLong()},
                                     {u"userId"_s, logs.value(1).toLongLong()},
                                     {u"orderId"_s, logs.value(2).toLongLong()},
                                     {u"name"_s, logs.value(3).toString()},
                                     {u"size"_s, logs.value(4).toLongLong()},
                                     {u"width"_s, logs.value(5).toLongLong()},
                                     {u"height"_s, logs.value(6).toLongLong()},
                                     {u"uploadPlatform"_s, logs.value(7).toLongLong()},
                                     {u"count"_s, logs.value(8).toLongLong()}});
    return {{u"ordersByStatus"_s, byStatus},
            {u"phases"_s, phases},
            {u"diskAccess"_s, disk},
            {u"originalPicLogs"_s, originals}};
}
