/*
 * Paints the three kinds of item on the canvas: the picture, a layer of strokes and a text note.
 * Each item keeps its own box or reads it from its model, and asks for a repaint when the model
 * signals a change. A stroke layer starts out drawing from its points and, once frozen, mostly
 * draws a cached pixmap. A note's size is measured with the same font and flags that later paint
 * it, so the text fits its box.
 */
#include "controls/image_editor/editorCanvasItems.h"

#include "controls/theme.h"
#include "provider/editor/floatTextModel.h"
#include "provider/editor/signatureController.h"
#include "provider/editor/strokePainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {
// Shared by measure and paint; a font that differed between them would wrap the text differently
// from the measured box.
QFont noteFont(const FloatTextModel &note) {
    QFont font(Theme::fontFamily());
    font.setPixelSize(note.style().fontSize);
    font.setWeight(note.style().bold ? QFont::Bold : QFont::Normal);
    return font;
}

constexpr int noteTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
} // namespace

void PictureItem::setPicture(const QPixmap &picture) {
    m_picture = picture;
    update();
}

void PictureItem::setBox(QSizeF box) {
    // Must come before m_box changes, because the scene still needs the old bounding rectangle to
    // repaint and index the item.
    prepareGeometryChange();
    m_box = box;
}

void PictureItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    if (m_picture.isNull() || m_box.isEmpty())
        return;
    // Fit centred: the box has the picture's proportions, so this is the whole box but for
    // rounding.
    const QSizeF logical = m_picture.deviceIndependentSize().scaled(m_box, Qt::KeepAspectRatio);
    // Leftover space is split evenly: an 800 × 600 picture at ratio 2 is 400 × 300 logical, so in
    // a 400 × 301 box it starts at y = 0.5.
    const QRectF target(
        QPointF((m_box.width() - logical.width()) / 2, (m_box.height() - logical.height()) / 2), logical);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle counts the pixmap's real pixels, not logical ones, hence size() here.
    painter->drawPixmap(target, m_picture, QRectF(QPointF(), QSizeF(m_picture.size())));
}

StrokeLayerItem::StrokeLayerItem(SignatureController &layer, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_layer(layer) {
    // Without this flag exposedRect would be the whole bounding rectangle, and paint could not
    // limit itself to the strokes in the exposed area.
    setFlag(ItemUsesExtendedStyleOption);
    connect(&layer, &SignatureController::strokeExtended, this, [this](QPointF from, QPointF to) {
        update(StrokePainter::bounds({{from, 0, PointType::tap}, {to, 0, PointType::tap}},
                                     SignatureController::strokeWidth));
    });
    // After a rewind the change may lie anywhere, so the whole layer is repainted.
    connect(&layer, &SignatureController::rewound, this, [this] { update(); });
}

void StrokeLayerItem::setBox(QSizeF box) {
    prepareGeometryChange();
    m_box = box;
}

void StrokeLayerItem::freeze(qreal devicePixelRatio) {
    const QList<StrokePoints> strokes = m_layer.strokes();
    QRectF reach;
    for (const StrokePoints &stroke : strokes)
        reach |= StrokePainter::bounds(stroke, SignatureController::strokeWidth);
    // A layer without strokes gets no pixmap, so isFrozen stays false and paint keeps taking the
    // live path.
    if (reach.isEmpty())
        return;
    // Grown to whole canvas pixels: a reach from 10.3 to 20.6 becomes 10 to 21, which is 22 device
    // pixels at ratio 2.
    reach = reach.toAlignedRect();
    QPixmap picture((reach.size() * devicePixelRatio).toSize());
    picture.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and what lies below must show between the strokes.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Moves the corner of the reach to the pixmap's origin; m_frozenAt puts it back when painting.
    painter.translate(-reach.topLeft());
    StrokePainter::paint(painter, strokes, m_layer.color(), SignatureController::strokeWidth);
    painter.end();
    m_frozen = picture;
    m_frozenAt = reach.topLeft();
    update();
}

void StrokeLayerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) {
    // A capture at another pixel ratio than the screen's draws the strokes themselves, sharp.
    if (isFrozen() && qFuzzyCompare(painter->device()->devicePixelRatio(), m_frozen.devicePixelRatio())) {
        painter->drawPixmap(m_frozenAt, m_frozen);
        return;
    }
    StrokePainter::paint(*painter, m_layer.strokes(), m_layer.color(), SignatureController::strokeWidth,
                         option->exposedRect);
}

FloatTextItem::FloatTextItem(FloatTextModel &note, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_note(note) {
    setCacheMode(DeviceCoordinateCache);
    // Set before connecting and before follow, because boundingRect takes its size from the note.
    note.setSize(measure(note));
    connect(&note, &FloatTextModel::changed, this, &FloatTextItem::follow);
    follow();
}

QSizeF FloatTextItem::measure(const FloatTextModel &note) {
    const QFontMetricsF metrics(noteFont(note));
    const qreal textWidth = maxWidth - 2 * padding;
    // The height is practically unlimited so that only the width of 335 - 8 = 327 makes the text
    // wrap.
    const QRectF text = metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), noteTextFlags, note.text());
    // Text 50.2 wide gives 51 + 8 = 59. Empty text would give 8 and is raised to the minimum of
    // 10.
    return {qBound(minWidth, std::ceil(text.width()) + 2 * padding, maxWidth),
            std::ceil(text.height()) + 2 * padding};
}

QRectF FloatTextItem::boundingRect() const {
    return {QPointF(), m_note.size()};
}

void FloatTextItem::follow() {
    // The size is measured once, before the item is shown; only the place and the border change.
    setPos(m_note.position());
    update();
}

void FloatTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    painter->setFont(noteFont(m_note));
    painter->setPen(m_note.style().color);
    const QRectF box = boundingRect();
    painter->drawText(box.adjusted(padding, padding, -padding, -padding), noteTextFlags, m_note.text());
    if (m_note.isSelected()) {
        painter->setRenderHint(QPainter::Antialiasing);
        QPen dashes(Qt::white, 1, Qt::DashLine);
        painter->setPen(dashes);
        painter->setBrush(Qt::NoBrush);
        // Inset by half the pen's width so the one-pixel border stays inside boundingRect and
        // leaves no traces when the note moves.
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
