#include "services/download/downloadWithWatermarkServe.h"

#include "netdisk/safeFileName.h"
#include "services/download/addImageWatermark.h"
#include "services/getInfo/getUserInfoServe.h"
#include "services/getInfo/plainDownload.h"
#include "services/logger/loggerManager.h"
#include "services/settings/deploymentSettings.h"
#include "utils/maskedUrl.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

bool fail(const QString &error) {
    LoggerManager::instance().error(u"下载水印图片失败: "_s + error);
    return false;
}

} // namespace

QUrl DownloadWithWatermarkServe::watermarkedUrl(const QUrl &url, const QString &watermarkText) {
    // The URL-safe alphabet avoids '+' and '/', and the padding is dropped: "ab" is sent as "YWI",
    // not "YWI=".
    const QByteArray text =
        watermarkText.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // setQuery replaces the whole query, so parameters already on `url` are not kept.
    QUrl result = url;
    result.setQuery(u"x-oss-process=image/watermark,type_d3F5LXplbmhlaQ,size_36,text_"_s +
                        QString::fromLatin1(text) + u",color_FFFFFF,shadow_50,t_80,g_se,x_30,y_20"_s,
                    QUrl::StrictMode);
    return result;
}

QString DownloadWithWatermarkServe::savePathFor(const QString &folder, const QUrl &url) {
    // Decoding comes before the split, so an encoded slash separates too: "a%2Fb.jpg" gives
    // "b.jpg".
    return netdisk::safeLocalPath(folder, url.path(QUrl::FullyDecoded).section(u'/', -1));
}

QCoro::Task<bool>
DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(std::function<void(qint64, qint64)> onProgress,
                                                           QUrl url, QString savePath, qint64 sellerId) {
    qint64 announced = -1;
    auto downloading = PlainDownload::get(watermarkedUrl(url, DeploymentSettings::watermarkText()),
                                          [&announced, onProgress](qint64 received, qint64 total) {
                                              announced = total;
                                              if (onProgress)
                                                  onProgress(received, total < 0 ? 0 : total);
                                          });
    const PlainDownload download = co_await downloading;
    if (!download.succeeded())
        co_return fail(download.error.isEmpty()
                           ? u"状态码 "_s + QString::number(download.status) + u' ' + maskedUrl(url)
                           : download.error);
    if (announced >= 0 && download.body.size() != announced)
        co_return fail(u"下载不完整 %1/%2"_s.arg(download.body.size()).arg(announced));

    // A seller without a watermark is no failure: the copy carries the text watermark only.
    auto preparing = GetUserInfoServe::setSellerWatermark(sellerId);
    const GetUserInfoServe::Watermark watermarkState = co_await preparing;
    if (watermarkState == GetUserInfoServe::Watermark::Failed)
        co_return fail(u"无法准备卖家水印"_s);
    QByteArray bytes = download.body;
    if (watermarkState == GetUserInfoServe::Watermark::Prepared) {
        const std::optional<QImage> watermark = GetUserInfoServe::watermarkImage();
        auto drawing = AddImageWaterMark::addImageWatermark(bytes, *watermark);
        const std::optional<QByteArray> drawn = co_await drawing;
        if (!drawn)
            co_return fail(u"添加水印失败"_s);
        bytes = *drawn;
    }

    QDir().mkpath(QFileInfo(savePath).absolutePath());
    QSaveFile output(savePath);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit())
        co_return fail(output.errorString());
    co_return QFileInfo::exists(savePath);
}
