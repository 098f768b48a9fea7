/*
 * Reads a picture at the pixel size the canvas needs, on a worker thread when called through load.
 * decode takes size and orientation from the reader first and then reads the pixels. sourceSize is
 * filled in only together with the image, so a failed read leaves both empty.
 */
#include "provider/editor/editorPicture.h"

#include <QCoro/QCoroFuture>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

EditorPicture EditorPicture::decode(const QString &path, int displayWidth, qreal devicePixelRatio) {
    EditorPicture picture;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize stored = reader.size();
    const QSize source = turned ? stored.transposed() : stored;
    if (source.isEmpty() || displayWidth <= 0)
        return picture;
    // The pixels the canvas shows it at; JPEG decodes at a fraction of its size on the way.
    const int width = qMax(1, int(std::lround(displayWidth * devicePixelRatio)));
    const int height = qMax(1, int(std::lround(qreal(width) * source.height() / source.width())));
    // The scaled size applies before the turn: a stored 4000x3000 turned by 90 degrees, shown 300
    // wide at ratio 2, is seen as 600x800 and read as 800x600.
    reader.setScaledSize(turned ? QSize(height, width) : QSize(width, height));
    QImage image = reader.read();
    if (image.isNull())
        return picture;
    picture.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.image.setDevicePixelRatio(devicePixelRatio);
    picture.sourceSize = source;
    return picture;
}

QCoro::Task<EditorPicture> EditorPicture::load(QString path, int displayWidth, qreal devicePixelRatio) {
    auto running = QtConcurrent::run(&EditorPicture::decode, path, displayWidth, devicePixelRatio);
    co_return co_await running;
}
