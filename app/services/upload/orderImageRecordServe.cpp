/*
 * Posts the description of one uploaded picture and reduces the backend's answer to a positive id
 * or 0, so a failed call and an unusable id look the same to the caller.
 */
#include "services/upload/orderImageRecordServe.h"

#include "services/backend/backendClient.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

QCoro::Task<qint64> OrderImageRecordServe::createOneOriginalPicLog(OriginalPic pic) {
    const QJsonObject body{{u"order_id"_s, 0},
                           {u"url"_s, pic.url},
                           {u"compressed_img_url"_s, pic.compressedImgUrl},
                           {u"size"_s, pic.size},
                           {u"width"_s, pic.width},
                           {u"height"_s, pic.height},
                           {u"local_path"_s, pic.localPath},
                           {u"upload_platform"_s, 1},
                           {u"count"_s, 1},
                           {u"name"_s, pic.name}};
    const QString path = u"/mobileapp/order/order_upload/post_one_original_pic"_s;
    const BackendOutcome outcome = co_await BackendClient::shared().post(path, body);
    if (!outcome.succeeded())
        co_return 0;
    // The body may be dereferenced only after the success check above.
    const QJsonValue id = outcome.body->value(u"data"_s);
    // An id sent as text, or a number with a fraction, becomes 0 here; a negative one does so
    // below.
    const qint64 value = id.isDouble() ? id.toInteger() : 0;
    co_return value > 0 ? value : 0;
}
