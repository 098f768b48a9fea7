/*
 * Runs the SQL for orders and the records that hang on them, and turns the rows into the JSON
 * objects of the replies. The order list and the single order share one joined SELECT, and their
 * row builders read its columns by name, so a renamed column or alias has to change in both
 * places. Lookups of one order answer with an empty optional when the id is unknown, which lets
 * the caller tell a missing order from one with zero values. Nothing here asks who is calling
 * except the list, which is limited to the user's own orders. Times written to the order tables
 * are seconds, cut down from the context's millisecond clock, which also drives the generated and
 * demo orders.
 */
#include "ordersStore.h"

#include "core/sandboxContext.h"
#include "core/sandboxSettings.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// Callers append their own WHERE to this text. The vote columns need aliases because order_votes
// also has id, refund and updatetime, and the builders look up plain "id" and "updatetime"
// expecting the order's. The LEFT JOIN keeps orders without a vote, and as order_votes.order_id is
// UNIQUE it cannot return an order twice. The two inner joins drop an order whose buyer or seller
// has no users row.
const QString kOrderSelect =
    u"SELECT o.*, b.name AS buyer_name, b.avatar_url AS buyer_avatar, s.name AS seller_name,"
    " s.avatar_url AS seller_avatar, v.id AS vote_id, v.refund AS vote_refund,"
    " v.support_buyer_count AS vote_support, v.total_vote_count AS vote_total, v.updatetime AS "
    "vote_updatetime"
    " FROM orders o JOIN users b ON b.id = o.buyer_id JOIN users s ON s.id = o.seller_id"
    " LEFT JOIN order_votes v ON v.order_id = o.id"_s;

// Leaves full http and https addresses alone, so a stored avatar may live on another host. For
// other paths one leading slash is removed before joining: "/static/a.png" and "static/a.png" give
// the same result, and the base URL has to bring the separating slash itself.
QString absolute(const SandboxContext &context, const QString &path) {
    if (path.startsWith(u"http://"_s) || path.startsWith(u"https://"_s))
        return path;
    return context.baseUrl() + (path.startsWith(u'/') ? path.mid(1) : path);
}

// A user without a stored avatar gets one of six default pictures, picked by id so that it stays
// the same between requests. User 14 gives 14 % 6 + 1 = 3, thus default-3.png.
QString avatarUrl(const SandboxContext &context, const QString &stored, qint64 userId) {
    return absolute(context,
                    stored.isEmpty() ? u"static/avatars/default-%1.png"_s.arg(userId % 6 + 1) : stored);
}

// The address depends on the order id alone; no cover path is stored in the table.
QString coverUrl(const SandboxContext &context, qint64 orderId) {
    return absolute(context, u"static/orders/covers/%1.jpg"_s.arg(orderId));
}

// A NULL column comes back as 0 here, so callers must test the nullable ones with isNull() first
// wherever NULL and 0 mean different things.
qint64 integer(const QSqlQuery &row, const char *column) {
    return row.value(QString::fromLatin1(column)).toLongLong();
}
QString text(const QSqlQuery &row, const char *column) {
    return row.value(QString::fromLatin1(column)).toString();
}

// Expects a row of kOrderSelect that next() has already moved to. Prices and refunds stay text all
// the way from the table to the reply, so no rounding can creep in.
QJsonObject listRow(const QSqlQuery &row, const SandboxContext &context) {
    const qint64 id = integer(row, "id");
    const int status = int(integer(row, "status"));
    const OrdersData::PhaseTexts phase =
        OrdersData::phaseTexts(int(integer(row, "seller_phase_sort")), status);
    // Without a vote the LEFT JOIN fills the vote columns with NULL, and the reply carries a JSON
    // null. Testing vote_id is what prevents an object full of zeros, since integer() would turn
    // each NULL into 0.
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

// Builds the fuller record of one order from the same SELECT as the list. The phase texts are
// looked up twice because buyer and seller can stand at different phases of the same order: each
// phase block takes its action, guide and route from its own side's number, while both lookups
// share the order's status.
QJsonObject detailRecord(const QSqlQuery &row, const SandboxContext &context) {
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
    // The column is nullable, and NULL leaves the key out of the reply altogether instead of
    // sending 0, so a reader can tell "not set" from "set to 0".
    if (!row.value(u"is_public_open"_s).isNull())
        info.insert(u"is_public_open"_s, integer(row, "is_public_open"));
    return info;
}

// Makes a "contains" pattern in which the user's own % and _ count as plain characters. The
// backslash has to be escaped first; done last, it would double the backslashes just added for the
// other two. The word 50%_a becomes %50\%\_a%. It works only in a LIKE that names the backslash
// with ESCAPE.
QString likePattern(const QString &word) {
    QString escaped = word;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

} // namespace

// Amounts are TEXT columns, which is why sorting by price needs a cast. Apart from the primary
// keys, only is_public_open and is_multi_chosen may be NULL, and the code that reads these two
// checks for it. A new NOT NULL column in orders also has to be filled wherever orders are
// inserted.
QList<Migration> OrdersStore::migrations() {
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

// Maps the sort names a request may use to SQL expressions. A column cannot be bound as a
// parameter, so the name is looked up here and only the fixed text on the right reaches the query.
// The price is cast to a number because as text "1000" would sort before "99".
const QHash<QString, QString> &OrdersStore::listSortColumns() {
    static const QHash<QString, QString> columns{{u"updatetime"_s, u"o.updatetime"_s},
                                                 {u"begin_time"_s, u"o.begin_time"_s},
                                                 {u"total_price"_s, u"CAST(o.total_price AS REAL)"_s}};
    return columns;
}

// The id is unique, so as the last sort key it settles the order of rows with equal times or
// prices. Without it such rows could change places between two page queries, and show up twice or
// not at all.
QString OrdersStore::listTieBreaker() {
    return u"o.id"_s;
}

// Gives the two user ids that a caller needs to decide whether somebody belongs to the order; an
// empty result means that there is no such order.
std::optional<OrdersStore::Parties> OrdersStore::parties(qint64 orderId) const {
    QSqlQuery row =
        runSql(m_context.db(), u"SELECT buyer_id, seller_id FROM orders WHERE id = ?"_s, {orderId});
    if (!row.next())
        return std::nullopt;
    return Parties{row.value(0).toLongLong(), row.value(1).toLongLong()};
}

// Builds the WHERE text and the bound values side by side. The question marks are filled by
// position, so each condition must append its values in the order its marks appear, with limit and
// offset last. The orderBy text goes into the SQL as it stands: it has to be composed from
// listSortColumns() and listTieBreaker(), not from request text.
QJsonArray OrdersStore::list(const ListQuery &query) const {
    QString where = u" WHERE (o.buyer_id = ? OR o.seller_id = ?)"_s;
    QVariantList values{query.userId, query.userId};
    // One mark is written per status, so three statuses give IN (?, ?, ?). An empty list adds no
    // condition and means every status.
    if (!query.statuses.isEmpty()) {
        QStringList marks;
        for (qint64 status : query.statuses) {
            marks << u"?"_s;
            values << status;
        }
        where += u" AND o.status IN ("_s + marks.join(u", "_s) + u')';
    }
    // Each word adds its own AND group, so an order must match all the words, though each may
    // match in a different column: one in the buyer's name, another in the address.
    for (const QString &word : query.words) {
        where += u" AND (b.name LIKE ? ESCAPE '\\' OR s.name LIKE ? ESCAPE '\\' OR o.theme LIKE ? "
                 u"ESCAPE '\\'"
                 " OR o.location_name LIKE ? ESCAPE '\\' OR o.location_address LIKE ? ESCAPE '\\')"_s;
        const QString pattern = likePattern(word);
        // Five values for the five marks of the group above. A further searched column needs a
        // higher bound here, or all later values slip to the wrong marks.
        for (int i = 0; i < 5; ++i)
            values << pattern;
    }
    // An unset optional leaves the filter out, while false still filters and keeps only the orders
    // with 0. The clearing filter works the same way.
    if (query.cleared) {
        where += u" AND o.is_cleared = ?"_s;
        values << int(*query.cleared);
    }
    if (query.clearing) {
        where += u" AND o.is_clearing = ?"_s;
        values << int(*query.clearing);
    }
    // Pages count from 1: page 3 with 20 per page skips (3 - 1) * 20 = 40 rows.
    values << query.pageSize << (query.page - 1) * query.pageSize;
    QSqlQuery rows =
        runSql(m_context.db(), kOrderSelect + where + query.orderBy + u" LIMIT ? OFFSET ?"_s, values);
    QJsonArray list;
    while (rows.next())
        list.append(listRow(rows, m_context));
    return list;
}

// Looks the order up by id alone, without regard to the user, so the caller has to compare the
// parties before handing the record out.
std::optional<QJsonObject> OrdersStore::simpleInfo(qint64 orderId) const {
    QSqlQuery row = runSql(m_context.db(), kOrderSelect + u" WHERE o.id = ?"_s, {orderId});
    if (!row.next())
        return std::nullopt;
    return detailRecord(row, m_context);
}

std::optional<OrdersStore::Phases> OrdersStore::phases(qint64 orderId) const {
    QSqlQuery row =
        runSql(m_context.db(),
               u"SELECT buyer_phase_sort, seller_phase_sort, status FROM orders WHERE id = ?"_s, {orderId});
    if (!row.next())
        return std::nullopt;
    return Phases{row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toInt()};
}

// Writes both phases at once, so a caller that moves only one side must pass the other's present
// value, as phases() returns it. The new updatetime also shifts the order's place in a list sorted
// by that column. An unknown id changes no row and is not reported.
void OrdersStore::setPhases(qint64 orderId, qint64 buyerPhase, qint64 sellerPhase) {
    runSql(m_context.db(),
           u"UPDATE orders SET buyer_phase_sort = ?, seller_phase_sort = ?, updatetime = ? WHERE id = ?"_s,
           {buyerPhase, sellerPhase, m_context.clock().nowMs() / 1000, orderId});
}

std::optional<OrdersStore::ServiceLimit> OrdersStore::serviceLimit(qint64 orderId) const {
    QSqlQuery row = runSql(m_context.db(),
                           u"SELECT add_service_num, add_service_price, add_service_unit, original_limit"
                           " FROM orders WHERE id = ?"_s,
                           {orderId});
    if (!row.next())
        return std::nullopt;
    return ServiceLimit{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                        row.value(3).toLongLong()};
}

// Leaves the service price and unit as they are. Unlike setPhases() it does not touch updatetime,
// so the order keeps its place in the list.
void OrdersStore::setServiceLimit(qint64 orderId, const QString &addServiceNum, qint64 originalLimit) {
    runSql(m_context.db(), u"UPDATE orders SET add_service_num = ?, original_limit = ? WHERE id = ?"_s,
           {addServiceNum, originalLimit, orderId});
}

// An empty optional means that no row exists for this pair; a row holding empty text still counts
// as a value.
std::optional<QString> OrdersStore::attribute(qint64 orderId, qint64 attrId) const {
    QSqlQuery row =
        runSql(m_context.db(), u"SELECT value FROM order_attrs WHERE order_id = ? AND attr_id = ?"_s,
               {orderId, attrId});
    if (!row.next())
        return std::nullopt;
    return row.value(0).toString();
}

// With a value, the primary key on order and attribute makes INSERT OR REPLACE overwrite the
// earlier entry, so there is at most one row per pair. Without a value the row is deleted, and
// attribute() then returns an empty optional again.
void OrdersStore::setAttribute(qint64 orderId, qint64 attrId, const std::optional<QString> &value) {
    if (value)
        runSql(m_context.db(),
               u"INSERT OR REPLACE INTO order_attrs (order_id, attr_id, value) VALUES (?, ?, ?)"_s,
               {orderId, attrId, *value});
    else
        runSql(m_context.db(), u"DELETE FROM order_attrs WHERE order_id = ? AND attr_id = ?"_s,
               {orderId, attrId});
}

// The SQL grows in step with the value list, as in list(). Result columns are read by position, so
// a change to the selected columns means renumbering the reads in the loop below.
QJsonArray OrdersStore::refinedPictures(qint64 orderId, const PictureQuery &query) const {
    QString sql =
        u"SELECT id, name, size, createtime, updatetime, is_multi_chosen, enable_display, is_life_photo"
        " FROM order_refined_pics WHERE order_id = ?"_s;
    QVariantList values{orderId};
    if (query.enableDisplay) {
        sql += u" AND enable_display = ?"_s;
        values << int(*query.enableDisplay);
    }
    if (query.lifePhoto) {
        sql += u" AND is_life_photo = ?"_s;
        values << int(*query.lifePhoto);
    }
    // The fixed order keeps pages from overlapping, and it has to come after the last condition
    // and before LIMIT.
    sql += u" ORDER BY id"_s;
    // Without a page size the whole set is returned and the page number is ignored. With 10 per
    // page, page 2 skips 10 rows.
    if (query.pageSize) {
        sql += u" LIMIT ? OFFSET ?"_s;
        values << *query.pageSize << (query.page - 1) * *query.pageSize;
    }
    QSqlQuery rows = runSql(m_context.db(), sql, values);
    QJsonArray list;
    while (rows.next()) {
        const qint64 id = rows.value(0).toLongLong();
        // The address is made from the row's id, not from the stored name, so two pictures with
        // the same name do not clash. The small version is the same address with a query added.
        const QString picture = absolute(m_context, u"static/orders/pictures/%1.jpg"_s.arg(id));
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
}

// Creates the seller's token on first use and returns the same one from then on. The insert does
// nothing when the seller already has a row, and the fresh random value is then dropped. The
// SELECT must follow, because only the table knows which token won.
QString OrdersStore::sellerDiskToken(qint64 sellerId) {
    runSql(m_context.db(),
           u"INSERT INTO seller_disk_access (seller_id, access_token, created_ms) VALUES (?, ?, ?)"
           " ON CONFLICT DO NOTHING"_s,
           {sellerId, randomHex(32), m_context.clock().nowMs()});
    QSqlQuery row = runSql(m_context.db(),
                           u"SELECT access_token FROM seller_disk_access WHERE seller_id = ?"_s, {sellerId});
    // A row is expected here in either case: the insert has just made it or has run into an
    // existing one.
    row.next();
    return row.value(0).toString();
}

// Adds a row on every call without looking for an earlier one, so the same picture recorded twice
// gets two ids. The list of values must keep the order of the column names. Returns the id the
// database gave to the new row.
qint64 OrdersStore::addOriginal(const OriginalPicture &picture) {
    const QSqlQuery inserted =
        runSql(m_context.db(),
               u"INSERT INTO original_pic_logs (user_id, order_id, url, compressed_img_url, size, width,"
               " height, local_path, upload_platform, count, name, is_picked, is_bought, createtime)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               {picture.userId, picture.orderId, picture.url, picture.compressedUrl, picture.size,
                picture.width, picture.height, picture.localPath, picture.uploadPlatform, picture.count,
                picture.name, picture.isPicked, picture.isBought, m_context.clock().nowMs() / 1000});
    return inserted.lastInsertId().toLongLong();
}

// Copies the template order count times under consecutive new ids. Finding the highest id and
// inserting the rows share one transaction, which spares a commit per order and makes the batch
// lasting only at commit().
OrdersStore::GeneratedRange OrdersStore::generate(qint64 count,
                                                  const OrdersData::GeneratedOrder &templateOrder) {
    QSqlDatabase db = m_context.db();
    Transaction transaction(db);
    QSqlQuery last = runSql(db, u"SELECT COALESCE(MAX(id), 100000) FROM orders"_s);
    last.next();
    // Generated ids start at 100001, which leaves the lower ones to other orders such as those
    // dump() lists singly. If the highest id is 12, 13 is lifted to 100001; if it is 100050, the
    // batch starts at 100051. On an empty table MAX gives NULL, and COALESCE turns it into 100000.
    const qint64 firstId = qMax<qint64>(last.value(0).toLongLong() + 1, 100001);
    const qint64 nowSeconds = m_context.clock().nowMs() / 1000;
    for (qint64 n = 0; n < count; ++n) {
        OrdersData::GeneratedOrder order = templateOrder;
        order.id = firstId + n;
        // The index follows from the id, not from the loop counter, so a second batch carries on
        // where the first ended: id 100001 has index 1 and id 100051 has index 51. It starts again
        // at 0 with id 200000.
        order.index = int(order.id % 100000);
        OrdersData::insertOrder(db, order, nowSeconds);
    }
    transaction.commit();
    // Both ends are included: three orders from 100001 give 100001 to 100003. With a count of 0
    // the last id lies one below the first, which stands for an empty range.
    return {firstId, firstId + count - 1};
}

void OrdersStore::seedDemo() {
    OrdersData::seedDemo(m_context.db(), m_context.clock().nowMs() / 1000);
}

// Gathers a readable snapshot of the tables. The queries that list single rows are sorted by their
// key, so two dumps of the same state can be compared directly.
QJsonObject OrdersStore::dump() const {
    const QSqlDatabase db = m_context.db();
    QJsonObject byStatus;
    QSqlQuery counts = runSql(db, u"SELECT status, COUNT(*) FROM orders GROUP BY status ORDER BY status"_s);
    while (counts.next())
        byStatus.insert(counts.value(0).toString(), counts.value(1).toLongLong());
    QJsonArray phases;
    // Only ids below 100000 are listed, so a large generated batch does not swell the dump. Those
    // orders still count in the totals by status above.
    QSqlQuery rows = runSql(
        db, u"SELECT id, buyer_phase_sort, seller_phase_sort FROM orders WHERE id < 100000 ORDER BY id"_s);
    while (rows.next())
        phases.append(QJsonObject{{u"id"_s, rows.value(0).toLongLong()},
                                  {u"buyerPhase"_s, rows.value(1).toLongLong()},
                                  {u"sellerPhase"_s, rows.value(2).toLongLong()}});
    QJsonArray disk;
    // Only the first eight characters of each token go into the dump: enough to see whether it
    // changed, without giving out the whole value.
    QSqlQuery tokens =
        runSql(db, u"SELECT seller_id, access_token FROM seller_disk_access ORDER BY seller_id"_s);
    while (tokens.next())
        disk.append(QJsonObject{{u"sellerId"_s, tokens.value(0).toLongLong()},
                                {u"tokenPrefix"_s, tokens.value(1).toString().left(8)}});
    QJsonArray originals;
    // The web addresses and the local path of each upload are left out of the dump; the columns
    // are read by position, so the SELECT and the reads below must change together.
    QSqlQuery logs =
        runSql(db, u"SELECT id, user_id, order_id, name, size, width, height, upload_platform, count"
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
