/*
 * Loads a cloud-disk picture in two asynchronous steps, first getting a local file and then
 * decoding it on a worker thread, and paints the result according to the widget's state. setEntry
 * starts each load with a new generation number, and a load that finds a newer number after
 * waiting ends without touching the widget. setState is the one place that switches the
 * placeholder, requests a repaint and announces the change. The placeholder is a child widget that
 * animates itself.
 */
#include "controls/baiduDisk/cachedBaiduImage.h"

#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/baiduImageCache.h"

#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {

const QColor placeholderBackground(0xEE, 0xEE, 0xEE);
const QColor iconGrey(0x9E, 0x9E, 0x9E);

// A picture frame with a mountain and a sun: the generic "image" glyph.
void drawImageGlyph(QPainter &painter, const QRectF &box, const QColor &color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, box.width() / 14.0));
    painter.setBrush(Qt::NoBrush);
    // The frame keeps 80% of the box's width and 60% of its height: a 100 × 100 box gives 80 × 60
    // starting at (10, 20). The mountain and sun are placed as fractions of this frame, so the
    // glyph scales as one.
    const QRectF frame =
        box.adjusted(box.width() * 0.1, box.height() * 0.2, -box.width() * 0.1, -box.height() * 0.2);
    painter.drawRoundedRect(frame, frame.width() * 0.08, frame.width() * 0.08);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    QPainterPath mountain;
    mountain.moveTo(frame.left() + frame.width() * 0.1, frame.bottom() - frame.height() * 0.12);
    mountain.lineTo(frame.left() + frame.width() * 0.4, frame.top() + frame.height() * 0.4);
    mountain.lineTo(frame.left() + frame.width() * 0.6, frame.top() + frame.height() * 0.65);
    mountain.lineTo(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.52);
    mountain.lineTo(frame.right() - frame.width() * 0.1, frame.bottom() - frame.height() * 0.12);
    mountain.closeSubpath();
    painter.drawPath(mountain);
    const double sun = frame.width() * 0.09;
    painter.drawEllipse(QPointF(frame.right() - frame.width() * 0.25, frame.top() + frame.height() * 0.28),
                        sun, sun);
    painter.restore();
}

// Decodes the local copy (orientation tag applied), at most `bound` large when given.
QImage decode(const QString &path, QSize bound) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size is asked for before decoding so that a large picture can be scaled while it is
    // read. The scaled size covers `bound`: 4000 × 3000 with a bound of 320 × 320 becomes 426 ×
    // 320. If the reader cannot tell the size, the picture is read in full.
    const QSize size = reader.size();
    if (bound.isValid() && size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

BlinkingImageIcon::BlinkingImageIcon(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this)) {
    m_animation->setStartValue(0.0);
    m_animation->setKeyValueAt(0.5, 1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(2000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    m_animation->start();
}

void BlinkingImageIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), placeholderBackground);
    // A third of the shorter side, but at least 8 pixels: a 160 × 160 widget gets a square of 53.
    const int side = std::max(8, std::min(width(), height()) / 3);
    const QRectF square(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    painter.setOpacity(m_opacity);
    painter.fillRect(square, Qt::white);
    drawImageGlyph(painter, square, iconGrey);
}

CachedBaiduImage::CachedBaiduImage(CloudDiskFile entry, std::shared_ptr<BaiduDiskManager> manager,
                                   std::optional<double> width, std::optional<double> height, Fit fit,
                                   Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_manager(std::move(manager))
    , m_width(width)
    , m_height(height)
    , m_fit(fit)
    , m_alignment(alignment)
    , m_placeholder(new BlinkingImageIcon(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    // The size is fixed only when both dimensions are given. A single one merely feeds sizeHint,
    // where the other falls back to 160.
    if (m_width && m_height)
        setFixedSize(qRound(*m_width), qRound(*m_height));
    // Must come last: it uses the placeholder and starts loading at once.
    setEntry(std::move(entry));
}

QSize CachedBaiduImage::sizeHint() const {
    return QSize(m_width ? qRound(*m_width) : 160, m_height ? qRound(*m_height) : 160);
}

void CachedBaiduImage::setEntry(CloudDiskFile entry) {
    m_entry = std::move(entry);
    m_picture = QImage();
    m_localPath.clear();
    m_error.clear();
    setState(State::Loading);
    // Raising the number makes earlier loads stale. If picture A loads as 1 and B is set as 2, A's
    // load later compares 1 with 2 and leaves B alone.
    load(m_entry, m_manager, ++m_generation);
}

// The entry and the manager are held by value in the coroutine, so they stay alive while it is
// suspended even if the widget is deleted or given another entry.
QCoro::Task<void> CachedBaiduImage::load(CloudDiskFile entry, std::shared_ptr<BaiduDiskManager> manager,
                                         quint64 generation) {
    const QPointer<CachedBaiduImage> self(this);
    auto fetchTask = BaiduImageCache::fetch(*manager, entry);
    const BaiduImageCache::Fetched fetched = co_await fetchTask;
    // `self` has to be tested first: m_generation belongs to the widget and cannot be read once
    // the widget is gone.
    if (!self || generation != m_generation)
        co_return;
    if (fetched.localPath.isEmpty()) {
        m_error = fetched.error;
        setState(State::Failed);
        co_return;
    }
    // Twice the hinted size in device pixels leaves some detail for a widget laid out larger than
    // its hint. A hint of 160 at a pixel ratio of 1.5 gives 480.
    const QSize bound = sizeHint() * devicePixelRatioF() * 2;
    // The worker gets copies of the path and the bound and never touches the widget, which belongs
    // to the UI thread.
    QFuture<QImage> decoding = QtConcurrent::run(decode, fetched.localPath, bound);
    const QImage picture = co_await decoding;
    // Checked again because the widget may have been deleted or given another entry during
    // decoding.
    if (!self || generation != m_generation)
        co_return;
    if (picture.isNull()) {
        m_error = u"Failed to download image: "_s + u"cannot decode "_s + fetched.localPath;
        setState(State::Failed);
        co_return;
    }
    // The picture and path are stored before the state changes, so slots on stateChanged already
    // see them.
    m_picture = picture;
    m_localPath = fetched.localPath;
    setState(State::Shown);
}

// Repaints on every call but emits only on a real change; the first setEntry is therefore silent,
// as the state starts as Loading.
void CachedBaiduImage::setState(State state) {
    m_placeholder->setVisible(state == State::Loading);
    const bool changed = m_state != state;
    m_state = state;
    update();
    if (changed)
        emit stateChanged(state);
}

// For a 400 × 200 picture in a 160 × 160 widget, Contain gives 160 × 80 and Cover gives 320 × 160.
// Centred, the first starts at y 40 and the second at x -80, so Cover relies on the clip set in
// paintEvent.
QRect CachedBaiduImage::pictureRect() const {
    if (m_picture.isNull() || m_fit == Fit::Fill)
        return rect();
    const QSize scaled = m_picture.size().scaled(
        size(), m_fit == Fit::Contain ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    return QStyle::alignedRect(layoutDirection(), m_alignment, scaled, rect());
}

// Paints nothing while loading, because the placeholder child fills the widget then.
void CachedBaiduImage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (m_state == State::Shown) {
        painter.setClipRect(rect());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(), m_picture);
    } else if (m_state == State::Failed) {
        painter.fillRect(rect(), placeholderBackground);
        const int side = std::max(8, std::min(width(), height()) / 3);
        const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        drawImageGlyph(painter, box, QColor(0xE5, 0x39, 0x35));
        painter.setPen(QPen(QColor(0xE5, 0x39, 0x35), side / 12.0));
        painter.drawLine(box.topLeft(), box.bottomRight());
    }
}

void CachedBaiduImage::mouseDoubleClickEvent(QMouseEvent *event) {
    // Accepting the event keeps it from travelling on to the parent widget.
    event->accept();
}
