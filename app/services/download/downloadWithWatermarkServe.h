#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

// Saves a picture of the object-storage bucket with both watermarks: the bucket draws the text
// watermark on the way down (its image-processing query), the client then draws the seller's
// watermark picture. The file at `savePath` appears only complete: it is written through a save
// file beside it and committed at the end, so no temporary file is shared between downloads and
// an interrupted one leaves nothing behind.
class DownloadWithWatermarkServe {
public:
    // "?x-oss-process=image/watermark,type_d3F5LXplbmhlaQ,size_36,text_<text>,color_FFFFFF,
    // shadow_50,t_80,g_se,x_30,y_20" appended to `url`; `watermarkText` is plain text and goes in
    // URL-safe Base64 as the service requires.
    static QUrl watermarkedUrl(const QUrl &url, const QString &watermarkText);

    // `folder` + the last path element of `url` made a safe base name ("../../x.jpg" gives
    // folder/x.jpg); empty when the name is refused.
    static QString savePathFor(const QString &folder, const QUrl &url);

    // True when `savePath` holds the watermarked picture. `onProgress(received, total)` follows
    // the body (total 0 when the server announces none). A body shorter than announced, a failed
    // seller-watermark drawing or a failed write answer false and leave `savePath` untouched.
    static QCoro::Task<bool> saveFileToGalleryWithWatermark(std::function<void(qint64, qint64)> onProgress,
                                                            QUrl url, QString savePath, qint64 sellerId);
};
