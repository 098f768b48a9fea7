#pragma once

#include <QCoro/QCoroTask>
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
};
