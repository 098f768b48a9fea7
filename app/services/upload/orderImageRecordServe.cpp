/*
 * Posts a JSON record of an uploaded original picture to the backend and takes the new record's id
 * from the reply. Both create methods build the body through originalPicBody and send it to the
 * same path, each with its own order id, platform and count. A failed post ends as 0, not as an
 * error.
 */
#include "services/upload/orderImageRecordServe.h"

#include "services/backend/backendClient.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

QJsonObject OrderImageRecordServe::originalPicBody(const OriginalPic &pic, qint64 orderId, int uploadPlatform,
                                                   int count) {
    return QJsonObject{{u"order_id"_s, orderId},
                       {u"url"_s, pic.url},
                       {u"compressed_img_url"_s, pic.compressedImgUrl},
                       {u"size"_s, pic.size},
                       {u"width"_s, pic.width},
                       {u"height"_s, pic.height},
                       {u"local_path"_s, pic.localPath},
                       {u"upload_platform"_s, uploadPlatform},
                       {u"count"_s, count},
                       {u"name"_s, pic.name}};
}

QCoro::Task<qint64> OrderImageRecordServe::createOneOriginalPicLog(OriginalPic pic) {
    const QJsonObject body = originalPicBody(pic, 0, 1, 1);
    const BackendOutcome outcome = co_await BackendClient::shared().post(originalPicPath, body);
    if (!outcome.succeeded())
        co_return 0;
    // The body is read only after succeeded() has let the reply through. An id sent as a string,
    // such as "12", or with a fraction, such as 12.5, becomes 0.
    const QJsonValue id = outcome.body->value(u"data"_s);
    const qint64 value = id.isDouble() ? id.toInteger() : 0;
    co_return value > 0 ? value : 0;
}

QCoro::Task<qint64> OrderPicManage::createOneOriginalPicLog(qint64 orderId,
                                                            OrderImageRecordServe::OriginalPic pic) {
    QJsonObject body = OrderImageRecordServe::originalPicBody(pic, orderId, 4, 0);
    // Added here and not in the shared body, so records sent without an order do not carry these
    // two flags.
    body.insert(u"is_picked"_s, 0);
    body.insert(u"is_bought"_s, 0);
    const BackendOutcome outcome =
        co_await BackendClient::shared().post(OrderImageRecordServe::originalPicPath, body);
    if (!outcome.succeeded())
        co_return 0;
    const QJsonValue id = outcome.body->value(u"data"_s);
    co_return id.isDouble() ? id.toInteger() : 0;
}
