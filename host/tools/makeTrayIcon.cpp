// Draws the tray icon (a camera lens on a rounded tile) and writes it as an .ico file.
// Usage: make_tray_icon <output.ico>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// The drawing is laid out on a 64-unit square and scaled to the asked size: at size 32 the factor
// is 0.5, so the 60-unit tile comes out 30 pixels wide with a 1-pixel transparent margin.
QImage drawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    QLinearGradient background(0, 0, 64, 64);
    background.setColorAt(0, QColor(0x2f, 0x80, 0xed));
    background.setColorAt(1, QColor(0x1b, 0x3f, 0x8b));
    painter.fillPath(tile, background);

    // A 6-unit pen runs centred on the radius of 17, so the ring covers radii 14 to 20 and leaves
    // a gap around the 6.5 dot.
    painter.setPen(QPen(Qt::white, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(32, 34), 17, 17);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(32, 34), 6.5, 6.5);
    painter.drawRoundedRect(QRectF(40, 9, 12, 6), 2, 2);
    return image;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication application(argc, argv);
    // Exit code 2 means wrong usage and 1 a failed write, so a calling script can tell them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.ico>\n", argv[0]);
        return 2;
    }
    // Naming the format makes the output an icon whatever extension the path has.
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "ico");
    if (!writer.write(drawIcon(64))) {
        std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
