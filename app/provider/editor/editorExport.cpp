#include "provider/editor/editorExport.h"

#include "services/download/downloadFiles.h"
#include "services/logger/loggerManager.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace EditorExport {

QString write(const QImage &capture, const QString &savePath) {
    if (capture.isNull())
        return u"画布为空"_s;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's scale runs from 0 to 100, of which zlib gets 9/100: 20 is zlib's fastest level. On a
    // photograph the default level takes four times as long for a file 8 % smaller.
    writer.setCompression(20);
    // The capture is opaque: three bytes a pixel are enough.
    if (!writer.write(capture.convertToFormat(QImage::Format_RGB32)))
        return writer.errorString();
    QString error;
    if (!DownloadFiles::writeWhole(savePath, bytes, &error))
        return error;
    return {};
}

QCoro::Task<bool> writeInBackground(QImage capture, QString savePath) {
    auto running = QtConcurrent::run(&EditorExport::write, std::move(capture), savePath);
    const QString error = co_await running;
    if (!error.isEmpty())
        LoggerManager::instance().warning(u"编辑后的图片保存失败: "_s + error);
    co_return error.isEmpty();
}

} // namespace EditorExport
