/*
 * Draws two pictures over each other and cuts the upper one at a divider that an almost invisible
 * slider moves. Painting drives the loading: paintEvent() asks load() for both slots, which
 * answers from the cache at once or starts a request whose result triggers another paint. Each
 * slot's generation number tells a current result from an outdated one. The slider and m_divider
 * hold the same position, and setDividerPosition() is where they are kept in step.
 */
#include "controls/beforeAfter.h"

#include "utils/taskUtils.h"

#include "imagecache/imageDecoding.h"
#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"

#include <QPainter>
#include <QSlider>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The slider counts in whole steps, so a divider at 0.5 is slider value 500.
constexpr int sliderSteps = 1000;

// The white round thumb of the editor's sliders (radius 15) on an invisible track, no hover look.
// Half the thumb's width (the style's 30 px).
constexpr int thumbHalf = 15;
const QString sliderStyle =
    u"QSlider { background: transparent; }"
    "QSlider::groove:horizontal { height: 0px; background: transparent; border: none; }"
    "QSlider::sub-page:horizontal, QSlider::add-page:horizontal { background: transparent; }"
    "QSlider::handle:horizontal { background: #FFFFFF; width: 30px; height: 30px;"
    " margin: -15px 0; border-radius: 15px; border: none; }"
    "QSlider::handle:horizontal:hover { background: #FFFFFF; }"_s;

// Centres the picture in `area` at the largest size that keeps its proportions, enlarging if
// needed: 200 × 100 in a 400 × 400 area becomes 400 × 200 with its top at 100. An empty size has
// no proportions to keep and yields the whole area.
QRectF fittedBox(QSizeF picture, const QRectF &area) {
    if (picture.isEmpty())
        return area;
    const QSizeF size = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
            size.height()};
}

} // namespace

BeforeAfter::BeforeAfter(NetworkImageCache &pictures, QUrl before, QUrl after, QWidget *parent)
    : QWidget(parent)
    , m_pictures(pictures)
    , m_slider(new QSlider(Qt::Horizontal, this)) {
    setObjectName(u"beforeAfter"_s);
    m_before.url = std::move(before);
    m_after.url = std::move(after);
    m_slider->setObjectName(u"beforeAfterSlider"_s);
    m_slider->setRange(0, sliderSteps);
    m_slider->setValue(sliderSteps);
    m_slider->setStyleSheet(sliderStyle);
    m_slider->setAttribute(Qt::WA_Hover, false);
    // Connected after the initial setValue(), so construction does not pass through
    // setDividerPosition().
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int value) { setDividerPosition(qreal(value) / sliderSteps); });
}

void BeforeAfter::setDividerPosition(qreal fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // qFuzzyCompare() does not work near zero, hence the shift of both sides by 1.
    if (qFuzzyCompare(fraction + 1.0, m_divider + 1.0))
        return;
    m_divider = fraction;
    {
        // Without the blocker the slider would report its rounded value back: 0.1234 would set
        // step 123 and the divider would end up at 0.123.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::lround(fraction * sliderSteps)));
    }
    update();
    emit dividerMoved(m_divider);
}

void BeforeAfter::setAfter(const QUrl &after) {
    if (after == m_after.url)
        return;
    // The generation continues from the old slot instead of restarting at 0. A request still
    // running for the previous picture is thereby outdated even when load() returns early because
    // the view is hidden.
    m_after = Slot{after, {}, {}, false, m_after.generation + 1};
    load(m_after);
    update();
}

// A failed slot counts as ready at any size, while a picture must have been decoded for the
// current one.
bool BeforeAfter::isLoaded() const {
    const auto ready = [this](const Slot &slot) {
        return slot.failed || (!slot.image.isNull() && slot.loadedFor == size());
    };
    return ready(m_before) && ready(m_after);
}

// Does nothing while the view is hidden or empty, or when this size has already been answered. A
// failure is remembered with its size too, so repaints do not ask again until the size changes.
void BeforeAfter::load(Slot &slot) {
    if (!isVisible() || size().isEmpty() ||
        (slot.loadedFor == size() && (!slot.image.isNull() || slot.failed)))
        return;
    const quint64 generation = ++slot.generation;
    const QSize box = size();
    const ImageRequest request{slot.url, box, ImageFit::Contain, false, devicePixelRatioF()};
    if (QImage warm = m_pictures.cached(request); !warm.isNull()) {
        slot.image = std::move(warm);
        slot.failed = false;
        slot.loadedFor = box;
        placeSlider();
        return;
    }
    // The slots are members, so the pointer stays good across setAfter(), which overwrites the
    // slot in place; only the generation shows that its content has changed.
    Slot *target = &slot;
    runFor(this, m_pictures.load(request), [this, target, generation, box](QImage image) {
        if (target->generation != generation)
            return; // another picture or size was asked for since
        target->failed = image.isNull();
        target->image = std::move(image);
        target->loadedFor = box;
        placeSlider();
        update();
        if (isLoaded())
            emit loaded();
    });
}

void BeforeAfter::loadBoth() {
    load(m_before);
    load(m_after);
}

QRectF BeforeAfter::pictureBox() const {
    return m_before.image.isNull() ? QRectF(rect())
                                   : fittedBox(m_before.image.deviceIndependentSize(), rect());
}

void BeforeAfter::placeSlider() {
    // Over the picture, not the whole view: the thumb's centre then travels with the divider,
    // from the picture's left edge to its right one, also when the picture is narrower than the view.
    const QRect box = pictureBox().toAlignedRect();
    // Widened by half a thumb on both sides, because the thumb's centre stays that far inside the
    // slider's ends: a picture from x 100 to 300 gets a slider from 85 to 315.
    m_slider->setGeometry(box.adjusted(-thumbHalf, 0, thumbHalf, 0).intersected(rect()));
}

void BeforeAfter::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeSlider();
}

void BeforeAfter::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    placeSlider();
}

void BeforeAfter::drawPicture(QPainter &painter, const Slot &slot) const {
    if (slot.image.isNull()) {
        const PlaceholderKind kind = slot.failed ? PlaceholderKind::Broken : PlaceholderKind::Picture;
        painter.drawImage(QPointF(0, 0), ImagePlaceholders::placeholder(kind, size(), devicePixelRatioF()));
        return;
    }
    // The logical size takes out the device pixel ratio; with raw pixels a high-density image
    // would count as larger than it is shown.
    const QSizeF logical = slot.image.deviceIndependentSize();
    painter.drawImage(fittedBox(logical, rect()), slot.image);
}

void BeforeAfter::paintEvent(QPaintEvent *) {
    // Pictures load when first painted: a view scrolled out of sight holds none.
    const bool wasLoaded = isLoaded();
    loadBoth();
    // Queued, so that receivers run after this paint has finished rather than in the middle of it.
    if (!wasLoaded && isLoaded()) // both were in memory already
        QMetaObject::invokeMethod(this, &BeforeAfter::loaded, Qt::QueuedConnection);
    QPainter painter(this);
    // The "after" picture is drawn in full first; the "before" picture then covers it up to the
    // divider.
    drawPicture(painter, m_after);
    painter.setClipRect(RectClipper{m_divider}.clip(pictureBox()));
    drawPicture(painter, m_before);
}
