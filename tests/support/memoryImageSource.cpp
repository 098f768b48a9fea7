/*
 * Encodes a plain filled image as PNG entirely in memory, so tests need no picture files.
 */
#include "memoryImageSource.h"

#include <QBuffer>
#include <QImage>

QByteArray MemoryImageSource::solidPng(QSize size, const QColor &colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
