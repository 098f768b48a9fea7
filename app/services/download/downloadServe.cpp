/*
 * Fetches an address into memory, checks the answer and its length, then hands the body to
 * DownloadFiles::writeWhole, so the target path is touched only after the checks have passed.
 * Failures are logged with the address masked.
 */
#include "services/download/downloadServe.h"

#include "services/download/downloadFiles.h"
#include "services/getInfo/plainDownload.h"
#include "services/logger/loggerManager.h"
#include "utils/maskedUrl.h"

#include <QFile>

using namespace Qt::StringLiterals;

QCoro::Task<bool> DownloadServe::saveFileToLocal(QUrl url, QString savePath, Progress downloadProgress) {
    // Stays -1 when no length is announced, which switches off the length check below. The
    // callback writes to this local by reference; it lives in the coroutine frame and so survives
    // the await.
    qint64 announced = -1;
    const auto progress = [&announced, &downloadProgress](qint64 received, qint64 total) {
        announced = total;
        if (downloadProgress)
            downloadProgress(received, total >= 0 ? total : 1);
    };
    auto task = PlainDownload::get(url, progress);
    const PlainDownload download = co_await task;
    const auto fail = [&url](const QString &error) {
        LoggerManager::instance().error(u"下载文件失败："_s + maskedUrl(url) + u" "_s + error);
        return false;
    };
    if (!download.succeeded())
        co_return fail(download.error.isEmpty() ? u"状态码 "_s + QString::number(download.status)
                                                : download.error);
    if (announced >= 0 && download.body.size() != announced)
        co_return fail(u"只收到 %1 / %2 字节"_s.arg(download.body.size()).arg(announced));
    QString error;
    if (!DownloadFiles::writeWhole(savePath, download.body, &error))
        co_return fail(error);
    co_return QFile::exists(savePath);
}
