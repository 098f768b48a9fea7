/*
 * Turns SVG line icons into tinted pixmaps and keeps the results in two layers. Direct painting
 * and the QIcon engine both end in Icons::pixmap, which looks in the pixmap cache, then asks
 * renderer() for the parsed file and has render() tint it. Parsed files stay for the life of the
 * program, while pixmaps are evicted by byte cost. Both stores are function statics used without a
 * lock, so calls must come from one thread.
 */
#include "controls/icons/icons.h"

#include "controls/assets.h"
#include "utils/logCategories.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds everything that changes the result. The ratio counts although `pixels` already includes
// it: size 20 at 2.0 and size 40 at 1.0 are both 40 pixels, but the pixmaps carry different ratios
// and so show at different logical sizes.
struct PixmapKey {
    Icon icon;
    int pixels;
    QRgb colour;
    qreal devicePixelRatio;
    qreal stroke;
    bool operator==(const PixmapKey &) const = default;
};

// Must use no field that operator== ignores, or equal keys could land in different buckets and
// miss.
size_t qHash(const PixmapKey &key, size_t seed = 0) {
    return qHashMulti(seed, int(key.icon), key.pixels, key.colour, key.devicePixelRatio, key.stroke);
}

// A few hundred icons of toolbar size fit many times over; the cost is the pixmap's bytes.
constexpr qsizetype pixmapCacheBytes = 8 * 1024 * 1024;

QCache<PixmapKey, QPixmap> &pixmaps() {
    static QCache<PixmapKey, QPixmap> cache(pixmapCacheBytes);
    return cache;
}

// One parsed file per path and line width; a file that failed stays failed (nullptr) so that it
// is neither read nor reported again.
QSvgRenderer *renderer(Icon icon, qreal stroke) {
    // The hash owns the renderers and has no removal, so the raw pointer handed out stays valid
    // when later inserts rehash it.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const QString path = Icons::filePath(icon);
    const QString key = path + u'@' + QString::number(stroke);
    if (const auto it = renderers.constFind(key); it != renderers.constEnd())
        return it->get();
    std::shared_ptr<QSvgRenderer> parsed;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // The width is changed in the text before parsing: with stroke 3 the exact text
        // stroke-width="2" becomes stroke-width="3". A width written in another form would be left
        // as it is.
        QByteArray svg = file.readAll();
        // The set draws every icon with one line width given on its root element.
        if (stroke != Icons::regularStroke)
            svg.replace(QByteArrayView(R"(stroke-width="2")"),
                        QByteArray(R"(stroke-width=")").append(QByteArray::number(stroke)).append('"'));
        // An unparsable file is reset to null and from here on is treated like one that could not
        // be opened.
        parsed = std::make_shared<QSvgRenderer>(svg);
        if (!parsed->isValid())
            parsed.reset();
    }
    if (!parsed)
        qCWarning(lcUi).noquote() << "icon" << Icons::name(icon) << "cannot be drawn from" << path;
    renderers.insert(key, parsed);
    return parsed.get();
}

// The SVG's own colours do not matter, only its alpha. SourceIn multiplies the colour by the alpha
// already there, so a pixel half covered by a line gets the colour at half its opacity and empty
// pixels stay empty.
QImage render(QSvgRenderer &svg, int pixels, const QColor &colour) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, pixels, pixels));
    // The lines keep their coverage and take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    // The painter must let go of the image before it is handed out.
    painter.end();
    return image;
}

// Lets a QIcon draw through the shared pixmap cache: it stores only what to draw, and the mode
// changes nothing but the colour.
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(Icon icon, QColor colour, qreal stroke)
        : m_icon(icon)
        , m_colour(colour)
        , m_stroke(stroke) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        Icons::paint(*painter, QRectF(rect), m_icon, colourFor(mode), m_stroke);
    }
    // Widgets ask for device pixels and set the pixel ratio on what they get.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
        // A request of 32 by 20 gives a 20-pixel square. The ratio stays 1.0 because multiplying
        // by it again would enlarge the result.
        return Icons::pixmap(m_icon, qMin(size.width(), size.height()), colourFor(mode), 1.0, m_stroke);
    }
    // Reports the same square that pixmap() delivers, so layouts reckon with the real size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        const int side = qMin(size.width(), size.height());
        return {side, side};
    }
    QIconEngine *clone() const override { return new TintedIconEngine(m_icon, m_colour, m_stroke); }
    QString key() const override { return u"TintedIconEngine"_s; }

private:
    // Scales the alpha the colour already has: 0.5 becomes 0.175 when disabled. As alpha is part
    // of the cache key, the disabled look gets its own entry.
    QColor colourFor(QIcon::Mode mode) const {
        QColor colour = m_colour;
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.35f);
        return colour;
    }

    Icon m_icon;
    QColor m_colour;
    qreal m_stroke;
};

} // namespace

namespace Icons {

// The list and the switch in name() expand the same TW_ICON_LIST, so a new entry there reaches
// both.
const QList<Icon> &all() {
    static const QList<Icon> icons{
#define TW_ICON_VALUE(name, file) Icon::name,
        TW_ICON_LIST(TW_ICON_VALUE)
#undef TW_ICON_VALUE
    };
    return icons;
}

// `icon` must be a listed value; any other runs into Q_UNREACHABLE, which is undefined behaviour.
QLatin1StringView name(Icon icon) {
    switch (icon) {
#define TW_ICON_CASE(name, file)                                                                             \
    case Icon::name:                                                                                         \
        return QLatin1StringView(file);
        TW_ICON_LIST(TW_ICON_CASE)
#undef TW_ICON_CASE
    }
    Q_UNREACHABLE();
    return {};
}

QString filePath(Icon icon) {
    return Assets::path(u"icons/"_s + name(icon) + u".svg"_s);
}

// The cache is asked for device pixels: size 20 at ratio 1.25 is looked up and drawn as 25.
QPixmap pixmap(Icon icon, int size, const QColor &colour, qreal devicePixelRatio, qreal stroke) {
    const int pixels = qRound(size * devicePixelRatio);
    if (pixels <= 0)
        return {};
    const PixmapKey key{icon, pixels, colour.rgba(), devicePixelRatio, stroke};
    if (const QPixmap *kept = pixmaps().object(key))
        return *kept;
    QSvgRenderer *svg = renderer(icon, stroke);
    if (!svg)
        return {};
    auto drawn = std::make_unique<QPixmap>(QPixmap::fromImage(render(*svg, pixels, colour)));
    drawn->setDevicePixelRatio(devicePixelRatio);
    // Copied before the insert because the cache takes ownership and deletes at once an object
    // that costs more than its whole limit. The copy shares the pixel data.
    const QPixmap result = *drawn;
    // Four bytes a pixel: a 40-pixel icon costs 6400.
    pixmaps().insert(key, drawn.release(), qsizetype(pixels) * pixels * 4);
    return result;
}

void paint(QPainter &painter, const QRectF &box, Icon icon, const QColor &colour, qreal stroke) {
    const int side = qRound(qMin(box.width(), box.height()));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap drawn = pixmap(icon, side, colour, ratio, stroke);
    if (drawn.isNull())
        return;
    // On whole device pixels, so the lines stay as sharp as they were drawn.
    const auto snap = [ratio](qreal logical) { return std::round(logical * ratio) / ratio; };
    // Centring can fall between device pixels: at ratio 1.5 a left edge of 10.5 is 15.75 device
    // pixels, which snaps to 16, or 10.67 logical.
    const QRectF target(snap(box.center().x() - side / 2.0), snap(box.center().y() - side / 2.0), side, side);
    painter.drawPixmap(target, drawn, QRectF(drawn.rect()));
}

QIcon icon(Icon icon, const QColor &colour, qreal stroke) {
    // The QIcon takes ownership of the engine.
    return QIcon(new TintedIconEngine(icon, colour, stroke));
}

} // namespace Icons
