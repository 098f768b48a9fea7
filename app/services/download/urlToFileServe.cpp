/*
 * Downloads a list of addresses one after another, each awaited before the next starts, and gives
 * pairs of address and temporary file in input order. Failed addresses are skipped, so the result
 * can be shorter than the input and must be matched by `url`, not by index.
 */
#include "services/download/urlToFileServe.h"

#include "services/download/downloadFiles.h"
#include "services/getInfo/plainDownload.h"
#include "utils/console.h"
#include "utils/maskedUrl.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

QCoro::Task<QList<UrlFilePatch>> UrlToFileServe::call(QStringList urls) {
    QList<UrlFilePatch> files;
    for (const QString &url : urls) {
        const QUrl address(url);
        qint64 announced = -1;
        auto task = PlainDownload::get(address, [&announced](qint64, qint64 total) { announced = total; });
        const PlainDownload download = co_await task;
        if (!download.succeeded() || (announced >= 0 && download.body.size() != announced)) {
            // The first cause that applies is logged: the request's own error, then a status other
            // than 200, then the length, as in "only 900 of 1000 bytes".
            const QString error = !download.error.isEmpty() ? download.error
                                  : download.status != 200
                                      ? u"HTTP %1"_s.arg(download.status)
                                      : u"only %1 of %2 bytes"_s.arg(download.body.size()).arg(announced);
            Console::line(u"Error downloading file from "_s + maskedUrl(address) + u": "_s + error);
            continue;
        }
        QString error;
        const QString file = DownloadFiles::reserveTemporary(address.path().section(u'/', -1), &error);
        if (file.isEmpty() || !DownloadFiles::writeWhole(file, download.body, &error)) {
            // The reservation has already created the file, so a failed write must remove it; an
            // empty path means nothing was reserved.
            if (!file.isEmpty())
                QFile::remove(file);
            Console::line(u"Error processing URL "_s + maskedUrl(address) + u": "_s + error);
            continue;
        }
        files.append({url, file});
    }
    co_return files;
}
