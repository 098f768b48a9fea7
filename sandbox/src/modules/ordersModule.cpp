/*
 * Serves the mobile order endpoints, the order pictures and the sandbox helpers that fill the
 * order tables. Each group of routes is registered by its own method, and the handlers build an
 * OrdersStore for the call, so the database work stays in that class. Session routes that name an
 * order pass through requireParty before they touch its data, and refusals are mostly thrown as
 * ApiError. Pictures are not stored anywhere: they are painted from the number in the URL and kept
 * in m_pictures. The disk access route joins this module to the cloud disk by fetching an order
 * token and sealing it.
 */
#include "ordersModule.h"

#include "core/configCipher.h"
#include "core/jsonReader.h"
#include "core/jsonResponse.h"
#include "core/sandboxContext.h"
#include "core/sandboxSettings.h"
#include "netdiskStore.h"
#include "ordersStore.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The order's two sides; refuses everybody else. Every read and write of one order goes through
// here.
OrdersStore::Parties requireParty(const ApiCall &call, qint64 orderId) {
    // Returns both sides so that a handler can apply a narrower rule without a second lookup: the
    // upload route compares the seller, and the disk route needs the seller's id.
    const std::optional<OrdersStore::Parties> parties = OrdersStore(call.context()).parties(orderId);
    if (!parties)
        throw ApiError::notFound(u"订单不存在"_s);
    // An unknown order is reported as not found above, an order between other users as forbidden
    // here.
    if (call.userId() != parties->buyerId && call.userId() != parties->sellerId)
        throw ApiError::forbidden(u"无权访问该订单"_s);
    return *parties;
}

// Pages count from 1 and both limits are inclusive. The error text is just the name of the
// offending parameter.
void requirePage(qint64 page, qint64 pageSize) {
    if (page < 1 || page > OrdersStore::maxPage)
        throw ApiError::badRequest(u"page"_s);
    if (pageSize < 1 || pageSize > OrdersStore::maxPageSize)
        throw ApiError::badRequest(u"pageSize"_s);
}

// Three outcomes: nullopt when the parameter is absent, so that the caller can leave the filter
// off, or true or false. The comparison is exact, so "TRUE" or "yes" is an error rather than a
// silent false.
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

// A landscape in colours derived from `seed`: enough variety that covers can be told apart.
QByteArray landscapeJpeg(qint64 seed, QSize size) {
    // The image depends on seed and size alone, with no randomness, which is what allows it to be
    // cached by key here and by the client for a day.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Seed 10 gives 470 % 360 = 110. The seed must not be negative, as the remainder would be
    // negative too and is no valid hue; the route takes its seeds from digits only.
    const int hue = int((seed * 47) % 360);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 255));
    painter.fillRect(image.rect(), sky);
    const qreal w = size.width(), h = size.height();
    painter.setPen(Qt::NoPen);
    // The disc takes the hue opposite the sky's, so it stands out whatever the seed.
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 255, 220));
    // seed % 5 picks one of five places across the picture, from 0.2 to 0.8 of the width.
    painter.drawEllipse(QPointF(w * (0.2 + (seed % 5) * 0.15), h * 0.3), h * 0.1, h * 0.1);
    // Three ranges of hills are painted from back to front. Each starts 0.12 of the height lower
    // than the one before and covers part of it, so the order of the loop matters.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, h);
        // Three to five segments; neighbouring layers get different counts, so their outlines do
        // not run parallel.
        const int peaks = 3 + int((seed + layer) % 3);
        // The loop includes both ends, so the outline reaches from the left edge to the right
        // edge.
        for (int p = 0; p <= peaks; ++p) {
            const qreal x = w * p / peaks;
            // The shifted seed adds 0, 0.05 or 0.1 of the height at each point. With seed 10 and
            // layer 0, point 0 has 10 % 3 = 1 and lies at 0.50 of the height, and point 1 has (5 +
            // 1) % 3 = 0 and lies at 0.45.
            const qreal y = h * (0.45 + 0.12 * layer + 0.1 * (((seed >> p) + p + layer) % 3) / 2.0);
            hills.lineTo(x, y);
        }
        // Goes down to the bottom right corner; closing the path then returns to the bottom left,
        // so the area below the outline is filled.
        hills.lineTo(w, h);
        hills.closeSubpath();
        // Nearer layers are stronger and darker: saturation runs 110, 150, 190 and brightness 200,
        // 150, 100.
        painter.setBrush(QColor::fromHsv((hue + 100 + layer * 20) % 360, 110 + layer * 40, 200 - layer * 50));
        painter.drawPath(hills);
    }
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray jpeg;
    // The buffer writes straight into jpeg, so the encoded bytes are there as soon as save
    // returns.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

} // namespace

QList<Migration> OrdersModule::migrations() const {
    return OrdersStore::migrations();
}

void OrdersModule::registerRoutes(Router &router) {
    registerListRoute(router);
    registerOrderInfoRoutes(router);
    registerPictureRoutes(router);
    registerUploadRoutes(router);
    registerHelperRoutes(router);
}

void OrdersModule::registerListRoute(Router &router) {
    router.get(u"/mobileapp/order/order_info/get_order_list"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   OrdersStore::ListQuery query;
                   query.userId = call.queryInteger(u"user_id"_s);
                   // The client sends its own user id as a parameter; it has to match the session,
                   // so one user cannot list another's orders by changing it.
                   if (query.userId != call.userId())
                       throw ApiError::forbidden(u"无权查看其他用户的订单"_s);
                   query.page = call.queryInteger(u"page"_s);
                   query.pageSize = call.queryInteger(u"pageSize"_s);
                   requirePage(query.page, query.pageSize);
                   query.statuses = call.queryIntegerList(u"status"_s);
                   // simplified() trims the text and turns runs of white space into single blanks,
                   // so "  lake   tour " gives two words. An absent or blank parameter gives none.
                   const QStringList words = call.optionalQuery(u"keywords"_s)
                                                 .value_or(QString())
                                                 .simplified()
                                                 .split(u' ', Qt::SkipEmptyParts);
                   // Too many words are refused, while an overlong word is merely cut to 100
                   // characters. Both keep the size of the search bounded.
                   if (words.size() > 10)
                       throw ApiError::badRequest(u"keywords"_s);
                   for (const QString &word : words)
                       query.words << word.left(100);
                   // Both flags stay unset when absent, which is different from asking for false.
                   query.cleared = flag(call, u"is_cleared"_s);
                   query.clearing = flag(call, u"is_clearing"_s);
                   // The sortable columns and the tie-breaker come from OrdersStore, which also
                   // runs the list query, so a new sort column is added there and not here.
                   query.orderBy =
                       call.orderByFromQuery(OrdersStore::listSortColumns(), OrdersStore::listTieBreaker());
                   return OrdersStore(call.context()).list(query);
               });
}

void OrdersModule::registerOrderInfoRoutes(Router &router) {
    router.get(u"mobileapp/order/orderlifecycle/get_simple_order_info"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   // Called for its check alone; it throws when the caller is not a party, so
                   // nothing below runs for a stranger.
                   requireParty(call, orderId);
                   const std::optional<QJsonObject> info = OrdersStore(call.context()).simpleInfo(orderId);
                   // The order passed the check above, but simpleInfo has an empty result of its
                   // own, which must not be dereferenced.
                   if (!info)
                       throw ApiError::notFound(u"订单不存在"_s);
                   return *info;
               });

    router.get(u"mobileapp/order/orderlifecycle/get_only_order_phase"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   // Without a phase record the answer holds the defaults of OrdersStore::Phases
                   // instead of an error.
                   const OrdersStore::Phases phases =
                       OrdersStore(call.context()).phases(orderId).value_or(OrdersStore::Phases{});
                   return QJsonObject{{u"buyer_phase_sort"_s, phases.buyerPhase},
                                      {u"seller_phase_sort"_s, phases.sellerPhase},
                                      {u"status"_s, phases.status}};
               });

    router.get(
        u"/mobileapp/order/order_info/get_service_limit"_s, Access::Session, [](ApiCall &call) -> ApiReply {
            const qint64 orderId = call.queryInteger(u"order_id"_s);
            requireParty(call, orderId);
            // Falls back to a default ServiceLimit in the same way, so the client receives all
            // four fields even if no limit was found.
            const OrdersStore::ServiceLimit limit =
                OrdersStore(call.context()).serviceLimit(orderId).value_or(OrdersStore::ServiceLimit{});
            return QJsonObject{{u"add_service_num"_s, limit.addServiceNum},
                               {u"add_service_price"_s, limit.addServicePrice},
                               {u"add_service_unit"_s, limit.addServiceUnit},
                               {u"original_limit"_s, limit.originalLimit}};
        });

    router.get(
        u"/mobileapp/order/order_info/get_order_attr"_s, Access::Session, [](ApiCall &call) -> ApiReply {
            const qint64 orderId = call.queryInteger(u"order_id"_s);
            const qint64 attrId = call.queryInteger(u"attr_id"_s);
            requireParty(call, orderId);
            // An attribute never set reads as the empty text.
            return QJsonValue(OrdersStore(call.context()).attribute(orderId, attrId).value_or(QString()));
        });

    router.get(u"/mobileapp/order/order_info/get_refined_pic_list"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   OrdersStore::PictureQuery query;
                   // enable_display: 1 shown publicly, 0 not shown, -1 (or absent) either.
                   const qint64 display = call.optionalQueryInteger(u"enable_display"_s).value_or(-1);
                   // Any number other than 0 and 1 leaves the filter unset, not just -1.
                   if (display == 0 || display == 1)
                       query.enableDisplay = display == 1;
                   // Unlike enable_display, any value but 0 means true here, and only an absent
                   // parameter leaves the filter off.
                   if (const std::optional<qint64> life = call.optionalQueryInteger(u"is_life_photo"_s))
                       query.lifePhoto = *life != 0;
                   // pageSize switches paging on. Without it, page is not even read and the query
                   // goes to the store with no page size; with it, a missing page means the first.
                   if (const std::optional<qint64> pageSize = call.optionalQueryInteger(u"pageSize"_s)) {
                       query.page = call.optionalQueryInteger(u"page"_s).value_or(1);
                       query.pageSize = pageSize;
                       requirePage(query.page, *pageSize);
                   }
                   return OrdersStore(call.context()).refinedPictures(orderId, query);
               });

    router.post(u"mobileapp/order/orderlifecycle/post_update_order_info"_s, Access::Session,
                [](ApiCall &call) -> ApiReply {
                    const qint64 orderId = call.body().integer(u"order_id"_s);
                    const qint64 buyerPhase = call.body().integer(u"buyer_phase_sort"_s);
                    const qint64 sellerPhase = call.body().integer(u"seller_phase_sort"_s);
                    requireParty(call, orderId);
                    // Both phases are required and both must lie in 1 to 20, even if only one of
                    // them is changing. Either side of the order may send them.
                    if (buyerPhase < 1 || buyerPhase > 20 || sellerPhase < 1 || sellerPhase > 20)
                        throw ApiError::badRequest(u"阶段编号无效"_s);
                    OrdersStore store(call.context());
                    // The status is read before the write so that an ended order keeps its phases.
                    // This refusal is returned as a failure reply instead of being thrown.
                    if (OrdersData::isEnded(store.phases(orderId).value_or(OrdersStore::Phases{}).status))
                        return ApiReply::failure(ApiError::ErrorCode::forbidden,
                                                 u"订单已中止，无法更新阶段"_s);
                    // Writes both phases together, so a client that moves one side has to send the
                    // other side's current value along.
                    store.setPhases(orderId, buyerPhase, sellerPhase);
                    return ApiReply();
                });

    // A cloud-disk access token for the order, sealed like the configuration payload. Both sides
    // of the order may read it: the picture workspace of either side works on the seller's disk,
    // and the token reaches that order's folder tree only, for 24 hours (never the seller's whole
    // disk, which would let a buyer reach other buyers' pictures).
    router.get(u"mobileapp/order/order_info/get_seller_baidu_disk_access"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   const OrdersStore::Parties parties = requireParty(call, orderId);
                   qint64 expiresIn = 0;
                   // The token is issued for the seller's disk whoever calls, so buyer and seller
                   // receive the same one while it is current. Asking again within its last hour
                   // yields a new one.
                   const QString token =
                       netdiskOrderTokenFor(call.context(), parties.sellerId, orderId, &expiresIn);
                   // expires_in is in seconds, from 3600 for a token about to be renewed up to
                   // 86400 for a fresh one, so a client can plan its next request from it.
                   const QByteArray payload = QJsonDocument(QJsonObject{{u"access_token"_s, token},
                                                                        {u"expires_in"_s, expiresIn},
                                                                        {u"seller_id"_s, parties.sellerId}})
                                                  .toJson(QJsonDocument::Compact);
                   // The client needs the same configuration key to open the payload. A failed
                   // seal becomes an internal error, so the token is never sent in the clear
                   // instead.
                   const std::optional<QByteArray> sealed =
                       ConfigCipher::seal(call.context().settings().configKey().toUtf8(), payload);
                   if (!sealed)
                       throw ApiError::internal(u"cannot seal the disk access"_s);
                   // Latin-1 maps each byte to one character, so the sealed bytes reach the JSON
                   // string unaltered.
                   return QJsonValue(QString::fromLatin1(*sealed));
               });
}

void OrdersModule::registerPictureRoutes(Router &router) {
    router.raw(
        "GET", u"/static/orders/"_s,
        [this](const HttpRequest &request, SandboxContext &) {
            // Static, so the pattern is compiled once. At most 12 digits are accepted, which keeps
            // the number, and the products made from it for seed and hue, far inside 64 bits.
            static const QRegularExpression name(u"^/static/orders/(covers|pictures)/(\\d{1,12})\\.jpg$"_s);
            const QRegularExpressionMatch match = name.match(request.path);
            if (!match.hasMatch())
                throw ApiError{ApiError::ErrorCode::notFound, u"文件不存在"_s, 404};
            const bool cover = match.captured(1) == u"covers"_s;
            // Only the exact value "small" selects the thumbnail; anything else gives the full
            // size of the kind.
            const bool small = request.query().queryItemValue(u"size"_s) == u"small"_s;
            const QSize size = small ? QSize(320, 240) : (cover ? QSize(640, 480) : QSize(1200, 900));
            const qint64 seed = match.captured(2).toLongLong();
            // The key is built from the parsed number, so "007.jpg" and "7.jpg" share an entry.
            // The width is enough to tell sizes apart because 320, 640 and 1200 all differ, for
            // example "covers/7@320". A new size with one of these widths would need the height in
            // the key too.
            const QString key =
                match.captured(1) + u'/' + QString::number(seed) + u'@' + QString::number(size.width());
            QByteArray *jpeg = m_pictures.object(key);
            if (!jpeg) {
                // Pictures use a shifted seed so that picture 5, painted from 38, does not look
                // like cover 5.
                jpeg = new QByteArray(landscapeJpeg(cover ? seed : seed * 7 + 3, size));
                // The cost of an entry is its encoded size, so the cache limit counts bytes and
                // not pictures.
                m_pictures.insert(key, jpeg, jpeg->size());
            }
            HttpResponse response;
            response.contentType = "image/jpeg";
            // One day. A URL yields the same image each time, so a client's copy does not go stale
            // unless the painting code changes.
            response.headers.append({QByteArray("Cache-Control"), QByteArray("max-age=86400")});
            response.body = *jpeg;
            return response;
        },
        Router::defaultBodyLimit, true);
}

void OrdersModule::registerUploadRoutes(Router &router) {
    // The record of one uploaded original: into an order by its seller, or with order 0 from the
    // file page, where it belongs to the uploader alone.
    router.post(u"/mobileapp/order/order_upload/post_one_original_pic"_s, Access::Session,
                [](ApiCall &call) -> ApiReply {
                    const JsonReader &body = call.body();
                    OrdersStore::OriginalPicture picture;
                    // The owner comes from the session and not from the body, so a record cannot
                    // be filed under another user.
                    picture.userId = call.userId();
                    picture.orderId = body.integer(u"order_id"_s);
                    if (picture.orderId < 0)
                        throw ApiError::badRequest(u"订单编号无效"_s);
                    // Order 0 skips the lookup, since there is no order to check. For a real order
                    // the buyer passes requireParty and is then refused here, as being a party is
                    // not enough to upload.
                    if (picture.orderId > 0 && requireParty(call, picture.orderId).sellerId != call.userId())
                        throw ApiError::forbidden(u"只有卖家可以上传原图"_s);
                    picture.url = body.string(u"url"_s);
                    picture.compressedUrl = body.string(u"compressed_img_url"_s);
                    picture.name = body.string(u"name"_s);
                    // The record is of use only if the picture can be fetched and named, so these
                    // three texts may not be empty; local_path has no such rule.
                    if (picture.url.isEmpty() || picture.compressedUrl.isEmpty() || picture.name.isEmpty())
                        throw ApiError::badRequest(u"图片地址和名称不能为空"_s);
                    picture.size = body.integer(u"size"_s);
                    picture.width = body.integer(u"width"_s);
                    picture.height = body.integer(u"height"_s);
                    // Zero is allowed and only negative values are refused, so a client that does
                    // not know the dimensions can send 0.
                    if (picture.size < 0 || picture.width < 0 || picture.height < 0)
                        throw ApiError::badRequest(u"图片尺寸无效"_s);
                    picture.localPath = body.string(u"local_path"_s);
                    picture.uploadPlatform = body.integer(u"upload_platform"_s);
                    picture.count = body.integer(u"count"_s);
                    // Both marks may be left out and then count as 0, unlike the numbers above,
                    // which the body must contain.
                    picture.isPicked = body.optionalInteger(u"is_picked"_s).value_or(0);
                    picture.isBought = body.optionalInteger(u"is_bought"_s).value_or(0);
                    return QJsonValue(OrdersStore(call.context()).addOriginal(picture));
                });
}

void OrdersModule::registerHelperRoutes(Router &router) {
    // {"count": N, "sellerId": S, "buyerId": B, "status": 0, "goodsTypeId": 1, "phase": 5} → {"firstId",
    // "lastId"}
    router.raw("POST", u"/sandbox/orders/generate"_s,
               [](const HttpRequest &request, SandboxContext &context) {
                   const JsonReader body = JsonReader::parse(request.body);
                   const qint64 count = body.integer(u"count"_s);
                   // Keeps one request from filling the database without limit; both ends are
                   // allowed.
                   if (count < 1 || count > 100000)
                       throw ApiError::badRequest(u"count"_s);
                   // Serves as the template for the whole batch. Its id and index keep their
                   // defaults here; only the two users, the status, the phase and the goods type
                   // come from the request.
                   OrdersData::GeneratedOrder order;
                   order.sellerId = body.integer(u"sellerId"_s);
                   order.buyerId = body.integer(u"buyerId"_s);
                   order.status = int(body.optionalInteger(u"status"_s).value_or(0));
                   order.phase = int(body.optionalInteger(u"phase"_s).value_or(5));
                   order.goodsTypeId = int(body.optionalInteger(u"goodsTypeId"_s).value_or(1));
                   // The reply names the first and last id, so a test can address the new orders
                   // without listing them.
                   const OrdersStore::GeneratedRange range = OrdersStore(context).generate(count, order);
                   return jsonResponse({{u"firstId"_s, range.firstId}, {u"lastId"_s, range.lastId}});
               });

    // {"orderId": N, "attrId": 16, "value": "3"} (value null removes the attribute)
    router.raw("POST", u"/sandbox/orders/attr"_s, [](const HttpRequest &request, SandboxContext &context) {
        const JsonReader body = JsonReader::parse(request.body);
        const qint64 orderId = body.integer(u"orderId"_s);
        const qint64 attrId = body.integer(u"attrId"_s);
        // A missing value arrives as nullopt, and the store call is the same for setting and
        // removing.
        OrdersStore(context).setAttribute(orderId, attrId, body.optionalString(u"value"_s));
        return jsonResponse({{u"ok"_s, true}});
    });

    // {"orderId": N, "addServiceNum": "2.5", "originalLimit": 10}
    router.raw(
        "POST", u"/sandbox/orders/service_limit"_s, [](const HttpRequest &request, SandboxContext &context) {
            const JsonReader body = JsonReader::parse(request.body);
            // The number is passed on as text, so "2.5" reaches the store without going through a
            // floating-point value. Price and unit cannot be set through this helper.
            const QString addServiceNum = body.string(u"addServiceNum"_s);
            const qint64 originalLimit = body.integer(u"originalLimit"_s);
            OrdersStore(context).setServiceLimit(body.integer(u"orderId"_s), addServiceNum, originalLimit);
            return jsonResponse({{u"ok"_s, true}});
        });
}

void OrdersModule::seedDemo(SandboxContext &context) {
    OrdersStore(context).seedDemo();
}

QJsonObject OrdersModule::dumpState(SandboxContext &context) const {
    return OrdersStore(context).dump();
}
