#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

// The backend's record of an original picture uploaded from the file page (no order: "order_id"
// 0, "upload_platform" 1, "count" 1).
class OrderImageRecordServe {
public:
    struct OriginalPic {
        QString compressedImgUrl;
        qint64 size = 0;
        int height = 0;
        QString url;
        QString localPath;
        QString name;
        int width = 0;
    };

    // The new record's id; 0 unless the reply carries an id above 0.
    static QCoro::Task<qint64> createOneOriginalPicLog(OriginalPic pic);

    // The request body both record services send, with the members they set differently.
    static QJsonObject originalPicBody(const OriginalPic &pic, qint64 orderId, int uploadPlatform, int count);
    static inline const QString originalPicPath =
        QStringLiteral("/mobileapp/order/order_upload/post_one_original_pic");
};

// The backend's record of an original uploaded into an order from its picture workspace
// ("upload_platform" 4, "count" 0, not picked, not bought).
class OrderPicManage {
public:
    // The reply's id ("data"); 0 without a reply that counts or without an id.
    static QCoro::Task<qint64> createOneOriginalPicLog(qint64 orderId,
                                                       OrderImageRecordServe::OriginalPic pic);
};
