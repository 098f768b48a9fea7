/*
 * Lets the buyer and seller of an order read, save and delete its script shots over session
 * endpoints, and seeds demo shots with drawn pictures. Each order handler learns the order id,
 * from the request or, for a deletion, from the stored link, and passes it to requireParty()
 * before it reads or changes that order's shots. Writes run in a Transaction that is committed
 * only after the store has finished. History belongs to a user and not to an order, so it compares
 * user ids instead. The code also relies on the orders' data and the bucket's oss_objects table,
 * which must exist before it runs.
 */
#include "scriptsModule.h"

#include "core/sandboxContext.h"
#include "ordersStore.h"
#include "ossModule.h"
#include "scriptsStore.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// A list of 200 shots passes and one of 201 is refused before the transaction opens.
constexpr qsizetype maxShotsPerList = 200;
// Raising this draws only the added pictures at the next seeding, because those already in the
// bucket are skipped.
constexpr int demoPictureCount = 10;
// The demo pictures belong to no user, so they count against nobody's cloud space.
constexpr qint64 sandboxOwner = 0;

// An order's script is its buyer's and its seller's.
void requireParty(const ApiCall &call, qint64 orderId) {
    // The store only reports who the parties are; the access rule is applied here. An unknown
    // order gives "not found" and a stranger's order "forbidden", both by throwing, so a caller
    // that gets past this call may go on.
    const std::optional<OrdersStore::Parties> parties = OrdersStore(call.context()).parties(orderId);
    if (!parties)
        throw ApiError::notFound(u"订单不存在"_s);
    if (call.userId() != parties->buyerId && call.userId() != parties->sellerId)
        throw ApiError::forbidden(u"无权访问该订单"_s);
}

ScriptsStore storeFor(const ApiCall &call) {
    return ScriptsStore(call.db(), call.context().baseUrl());
}

// A storyboard frame: sky and ground in colours of `seed`, the rule-of-thirds lines, and a
// figure whose size stands for the framing (far, full, half, close).
QByteArray storyboardJpeg(int seed) {
    const QSize size(640, 480);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same seed always gives the same colours. Since 67 shares no factor with 360, hues repeat
    // only after 360 seeds: 1, 2 and 6 give 67, 134 and 42. The seed must not be negative, as
    // fromHsv() takes hues from 0 to 359; the shifted hues below are wrapped for the same reason.
    const int hue = (seed * 67) % 360;
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 70, 235));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 110, 170));
    painter.fillRect(image.rect(), sky);
    // The ground starts at y = 320 and is 160 high, so it ends exactly at the lower edge.
    painter.fillRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3),
                     QColor::fromHsv((hue + 150) % 360, 90, 120));
    painter.setPen(QPen(QColor(255, 255, 255, 90), 2, Qt::DashLine));
    // Draws lines at x = 213 and 426 and at y = 160 and 320; the lower one runs along the horizon.
    for (int third = 1; third < 3; ++third) {
        painter.drawLine(size.width() * third / 3, 0, size.width() * third / 3, size.height());
        painter.drawLine(0, size.height() * third / 3, size.width(), size.height() * third / 3);
    }
    // Gives 0.35, 0.60, 0.85 or 1.10 of the picture's height. Seed 3 makes a figure of 528 pixels
    // in a frame of 480, so its head is cut off at the top, as in a close shot.
    const qreal scale = 0.35 + 0.25 * (seed % 4);
    const qreal height = size.height() * scale;
    // Even seeds stand near the left third line (x = 211.2) and odd ones near the right (x =
    // 422.4). The feet drop below the horizon by 15% of the figure's height, so larger figures
    // seem nearer.
    const QPointF feet(size.width() * (0.33 + 0.33 * (seed % 2)), size.height() * 2 / 3.0 + height * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 40, 220));
    // The head spans 0.77 to 0.99 of the height above the feet and the body ends at 0.75, which
    // leaves a narrow gap as a neck.
    painter.drawEllipse(QPointF(feet.x(), feet.y() - height * 0.88), height * 0.09, height * 0.11);
    QPainterPath body;
    body.addRoundedRect(
        QRectF(feet.x() - height * 0.14, feet.y() - height * 0.75, height * 0.28, height * 0.75),
        height * 0.08, height * 0.08);
    painter.drawPath(body);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(12, 12), size - QSize(24, 24)));
    // Painting has to end before the image is encoded below, while the painter object itself still
    // exists.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

// The demo pictures in the bucket, made on the first start only; their stored addresses.
QStringList demoPictures(SandboxContext &context) {
    QStringList urls;
    for (int n = 1; n <= demoPictureCount; ++n) {
        // The number is padded to two digits, as in storyboard-01.jpg. The key is how a later
        // start recognises the picture, so changing the pattern would store a second set.
        const QString key = u"resource/demo/scripts/storyboard-%1.jpg"_s.arg(n, 2, 10, QChar(u'0'));
        QSqlQuery known = runSql(context.db(), u"SELECT 1 FROM oss_objects WHERE object_key = ?"_s, {key});
        // The short circuit keeps a known picture from being drawn or written again. Public-read
        // lets clients fetch the pictures without a signature.
        if (!known.next() && !OssModule::storeObject(context, key, storyboardJpeg(n), u"image/jpeg"_s,
                                                     u"public-read"_s, sandboxOwner))
            throw ApiError::internal(u"cannot store the demo picture "_s + key);
        // Added whether the picture is new or known, so the list is complete and in the same order
        // on each start. The address is the bucket and key without a host.
        urls << OssModule::publicPath(context, key);
    }
    return urls;
}

} // namespace

QList<Migration> ScriptsModule::migrations() const {
    return ScriptsStore::migrations();
}

void ScriptsModule::registerRoutes(Router &router) {
    router.get(u"mobileapp/order/movie_script/get_order_script"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 orderId = call.queryInteger(u"order_id"_s);
                   requireParty(call, orderId);
                   return storeFor(call).orderShots(orderId);
               });

    router.post(u"mobileapp/order/movie_script/save_order_script"_s, Access::Session,
                [](ApiCall &call) -> ApiReply {
                    const qint64 orderId = call.body().integer(u"order_id"_s);
                    requireParty(call, orderId);
                    ScriptsStore store = storeFor(call);
                    // Opened after the party check. If saveShot() throws, commit() is never
                    // reached.
                    Transaction transaction(call.db());
                    const ScriptsStore::Ids ids = store.saveShot(
                        orderId, call.userId(), call.body().object(u"order_script_data"_s), call.nowMs());
                    transaction.commit();
                    return QJsonObject{{u"script_id"_s, ids.scriptId}, {u"relation_id"_s, ids.relationId}};
                });

    // All or nothing: one shot that fails its checks stores none of the list.
    router.post(
        u"mobileapp/order/movie_script/save_order_script_list"_s, Access::Session,
        [](ApiCall &call) -> ApiReply {
            const qint64 orderId = call.body().integer(u"order_id"_s);
            requireParty(call, orderId);
            ScriptsStore store = storeFor(call);
            const QJsonArray list = call.body().array(u"order_script_list"_s);
            if (list.size() > maxShotsPerList)
                throw ApiError::badRequest(u"order_script_list"_s);
            Transaction transaction(call.db());
            QJsonArray saved;
            for (qsizetype index = 0; index < list.size(); ++index) {
                const QString where = u"order_script_list[%1]"_s.arg(index);
                // toObject() turns any other JSON value into an empty object, so without this test
                // a number or string would be read as a shot with no fields.
                if (!list.at(index).isObject())
                    throw ApiError::badRequest(where);
                // The reader is given the element's place, such as order_script_list[2], so that a
                // failed check can name the shot at fault.
                const ScriptsStore::Ids ids = store.saveShot(
                    orderId, call.userId(), JsonReader(list.at(index).toObject(), where), call.nowMs());
                // Ids are added in list order, so the client can match the reply's entries to its
                // shots by position. An empty list gives an empty array.
                saved.append(QJsonObject{{u"script_id"_s, ids.scriptId}, {u"relation_id"_s, ids.relationId}});
            }
            transaction.commit();
            return saved;
        });

    router.get(u"mobileapp/order/movie_script/get_delete_order_script"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   const qint64 relationId = call.queryInteger(u"relation_id"_s);
                   const qint64 scriptId = call.queryInteger(u"script_id"_s);
                   ScriptsStore store = storeFor(call);
                   // The request names no order, so the order is looked up from the link and
                   // script ids together. The party check must use this stored id; an unknown pair
                   // ends as "not found" before it.
                   const std::optional<qint64> orderId = store.linkOrder(relationId, scriptId);
                   if (!orderId)
                       throw ApiError::notFound(u"镜头不存在"_s);
                   requireParty(call, *orderId);
                   Transaction transaction(call.db());
                   store.deleteShot(relationId, scriptId);
                   transaction.commit();
                   return QJsonValue(true);
               });

    router.get(u"mobileapp/order/movie_script/get_history_script"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   if (call.queryInteger(u"user_id"_s) != call.userId())
                       throw ApiError::forbidden(u"无权查看其他用户的分镜"_s);
                   const qint64 page = call.queryInteger(u"page"_s);
                   const qint64 pageSize = call.queryInteger(u"pageSize"_s);
                   // These bounds keep the offset below from being negative or overflowing; at
                   // most it is 999,999 × 100 = 99,999,900.
                   if (page < 1 || page > OrdersStore::maxPage)
                       throw ApiError::badRequest(u"page"_s);
                   if (pageSize < 1 || pageSize > OrdersStore::maxPageSize)
                       throw ApiError::badRequest(u"pageSize"_s);
                   // The store takes a limit and an offset: page 3 with 20 entries a page skips
                   // 40.
                   return storeFor(call).history(call.userId(), pageSize, (page - 1) * pageSize);
               });
}

void ScriptsModule::seedDemo(SandboxContext &context) {
    // The pictures are made while the arguments are evaluated, so they are in the bucket before
    // any shot refers to them; if one cannot be stored, the exception stops the seeding before any
    // shot is written.
    ScriptsStore(context.db(), context.baseUrl()).seedDemo(demoPictures(context), context.clock().nowMs());
}

QJsonObject ScriptsModule::dumpState(SandboxContext &context) const {
    return {{u"links"_s, ScriptsStore(context.db(), context.baseUrl()).dump()}};
}
