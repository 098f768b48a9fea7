/*
 * Turns a text-watermark request into pixels in two steps. OssTextWatermark::parse checks the
 * comma-separated parameters and fills a mark, and drawTextWatermark paints that mark on a copy of
 * the picture. Range checks live in parse alone, so a mark built by hand reaches the drawing
 * unchecked. Both report failure by returning nothing and filling `error`, which must not be null.
 */
#include "ossWatermark.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

// Aborting on bad Base64 makes a stray character a refusal instead of being skipped; `ok` carries
// that result to the parser.
QString fromUrlBase64(const QString &value, bool *ok) {
    const auto decoded = QByteArray::fromBase64Encoding(
        value.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    *ok = bool(decoded);
    return QString::fromUtf8(*decoded);
}

// Loads the font once; the family name it registers, or empty when the file is missing.
QString zenheiFamily() {
    // The static initialiser runs once per process, so a failed load is remembered too and a font
    // file added later is not noticed.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(wqyZenheiFontFile());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

QString wqyZenheiFontFile() {
    return u"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"_s;
}

std::optional<OssTextWatermark> OssTextWatermark::parse(const QString &process, QString *error) {
    const QString prefix = u"image/watermark,"_s;
    if (!process.startsWith(prefix)) {
        *error = u"unsupported process: "_s + process.section(u',', 0, 0);
        return std::nullopt;
    }
    OssTextWatermark mark;
    bool haveText = false;
    for (const QString &part : process.mid(prefix.size()).split(u',')) {
        // Splits at the first underscore because URL-safe Base64 uses '_' as a digit, so a text
        // value may contain more of them. An empty part, as left by a trailing comma, has no
        // underscore and is refused.
        const qsizetype underscore = part.indexOf(u'_');
        if (underscore <= 0) {
            *error = u"malformed parameter: "_s + part;
            return std::nullopt;
        }
        const QString name = part.left(underscore);
        const QString value = part.mid(underscore + 1);
        bool ok = true;
        if (name == u"text"_s) {
            mark.text = fromUrlBase64(value, &ok);
            // Text that decodes to nothing passes the check below and ends in the "text missing"
            // error; a repeated parameter overwrites the earlier one.
            haveText = ok && !mark.text.isEmpty();
        } else if (name == u"type"_s) {
            mark.font = fromUrlBase64(value, &ok);
        } else if (name == u"size"_s) {
            mark.size = value.toInt(&ok);
            ok = ok && mark.size > 0 && mark.size <= 1000;
        } else if (name == u"color"_s) {
            const uint rgb = value.toUInt(&ok, 16);
            // The length check refuses short forms: "FFF" is valid hex but has three digits.
            // "FF8000" becomes 0xFFFF8000, fully opaque, since opacity is applied while painting.
            ok = ok && value.size() == 6;
            mark.color = 0xFF000000u | rgb;
        } else if (name == u"shadow"_s) {
            mark.shadow = value.toInt(&ok);
            ok = ok && mark.shadow >= 0 && mark.shadow <= 100;
        } else if (name == u"t"_s) {
            mark.opacity = value.toInt(&ok);
            ok = ok && mark.opacity >= 0 && mark.opacity <= 100;
        } else if (name == u"g"_s) {
            mark.gravity = value;
            ok = QStringList{u"nw"_s,   u"north"_s, u"ne"_s,    u"west"_s, u"center"_s,
                             u"east"_s, u"sw"_s,    u"south"_s, u"se"_s}
                     .contains(value);
        } else if (name == u"x"_s) {
            mark.x = value.toInt(&ok);
            ok = ok && mark.x >= 0 && mark.x <= 4096;
        } else if (name == u"y"_s) {
            mark.y = value.toInt(&ok);
            ok = ok && mark.y >= 0 && mark.y <= 4096;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = u"bad watermark parameter: "_s + name;
            return std::nullopt;
        }
    }
    if (!haveText) {
        *error = u"watermark text missing"_s;
        return std::nullopt;
    }
    return mark;
}

std::optional<QImage> drawTextWatermark(const QImage &picture, const OssTextWatermark &mark, QString *error) {
    if (!mark.font.isEmpty() && mark.font != u"wqy-zenhei"_s) {
        *error = u"font not supported: "_s + mark.font;
        return std::nullopt;
    }
    const QString family = zenheiFamily();
    if (family.isEmpty()) {
        *error = u"font file not found: "_s + wqyZenheiFontFile();
        return std::nullopt;
    }
    QFont font(family);
    font.setPixelSize(mark.size);
    // Without this Qt would take glyphs the font lacks from other installed fonts.
    font.setStyleStrategy(QFont::NoFontMerging);

    // The result has no alpha channel.
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(mark.text);
    const int width = bounds.width();
    const int height = metrics.height();
    int left = mark.x;
    int top = mark.y;
    // Offsets count inwards from the named edge, but right and down from the centre. In an 800 ×
    // 600 picture with a 200 × 50 text and x = y = 10, "se" gives left 590 and top 540, "center"
    // gives 310 and 285.
    if (mark.gravity.endsWith(u'e') || mark.gravity == u"east"_s)
        left = result.width() - mark.x - width;
    else if (mark.gravity == u"north"_s || mark.gravity == u"center"_s || mark.gravity == u"south"_s)
        left = (result.width() - width) / 2 + mark.x;
    if (mark.gravity.startsWith(u's'))
        top = result.height() - mark.y - height;
    else if (mark.gravity == u"west"_s || mark.gravity == u"center"_s || mark.gravity == u"east"_s)
        top = (result.height() - height) / 2 + mark.y;
    // drawText takes the baseline origin, so the box's own left bearing is taken off and the
    // ascent added.
    const QPoint baseline(left - bounds.left(), top + metrics.ascent());

    painter.setOpacity(mark.opacity / 100.0);
    if (mark.shadow > 0) {
        // The painter's opacity applies on top: shadow 50 gives alpha 127, which t_80 reduces to
        // about 102.
        painter.setPen(QColor(0, 0, 0, mark.shadow * 255 / 100));
        painter.drawText(baseline + QPoint(2, 2), mark.text);
    }
    painter.setPen(QColor::fromRgb(mark.color));
    painter.drawText(baseline, mark.text);
    // Painting must end before the image is returned, as the local painter would otherwise still
    // be active on it.
    painter.end();
    return result;
}
