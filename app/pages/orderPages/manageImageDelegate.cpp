/*
 * Holds the painting and click handling shared by the workspace's picture views. A subclass
 * supplies the cell geometry through areaAt(), which turns a mouse release into a signal, and
 * calls the paint helpers from its own paint(). The helpers that change the painter's state save
 * and restore it, so they can be called in sequence.
 */
#include "pages/orderPages/manageImageDelegate.h"

#include "controls/icons/icons.h"
#include "controls/pictureLabels.h"
#include "controls/theme.h"
#include "provider/common/cloudDiskPictures.h"
#include "provider/workspace/manageImageTabModel.h"

#include "imagecache/imagePlaceholders.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

void ManageImageDelegate::setPictures(CloudDiskPictures *pictures) {
    m_pictures = pictures;
}

bool ManageImageDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index) {
    // Clicks count on release; other events get the default handling.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The position is tested against the same cell rectangle that painting uses, so the clickable
    // parts match the drawn ones.
    switch (areaAt(option.rect, mouse->position().toPoint())) {
    case Area::Checkbox:
        // The delegate just reports the click and leaves the model alone; returning true marks the
        // event as handled.
        emit checkboxClicked(index);
        return true;
    case Area::Picture:
        emit pictureClicked(index);
        return true;
    case Area::None:
        break;
    }
    return false;
}

qreal ManageImageDelegate::pixelRatio(const QStyleOptionViewItem &option) {
    return option.widget ? option.widget->devicePixelRatioF() : 1.0;
}

void ManageImageDelegate::paintThumbnail(QPainter &painter, const QModelIndex &index,
                                         const BaiduImageFile &picture, const QRect &box, qreal ratio,
                                         qreal radius) const {
    QImage image;
    bool failed = false;
    // The pointer clears itself when the pictures object is destroyed, and painting then falls
    // back to placeholders.
    if (m_pictures) {
        const CloudDiskPictures::Picture answer = m_pictures->picture(index, picture.file, box.size(), ratio);
        image = answer.image;
        failed = answer.failed;
    }
    // Covers both a picture still on its way and a failed one; the failed flag picks the broken
    // look.
    if (image.isNull())
        image = ImagePlaceholders::placeholder(failed ? PlaceholderKind::Broken : PlaceholderKind::Picture,
                                               box.size(), ratio);
    painter.save();
    // A radius of 0 skips the clip, which square thumbnails don't need.
    if (radius > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(box), radius, radius);
        painter.setClipPath(shape);
    }
    painter.drawImage(box.topLeft(), image);
    painter.restore();
}

void ManageImageDelegate::paintCheckbox(QPainter &painter, const QRect &box, bool checked) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the edge to pixel centres, so that an outline of width 1 stays crisp.
    const QRectF square = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::accent));
        painter.drawRoundedRect(square, 3, 3);
        Icons::paint(painter, QRectF(box).adjusted(2, 2, -2, -2), Icon::Check, Qt::white, Icons::boldStroke);
    } else {
        painter.setPen(QPen(QColor::fromRgba(Theme::secondaryText), 1));
        painter.setBrush(QColor::fromRgba(Theme::surface));
        painter.drawRoundedRect(square, 3, 3);
    }
    painter.restore();
}

void ManageImageDelegate::paintLabels(QPainter &painter, const QModelIndex &index, QPoint topLeft,
                                      int right) {
    // The labels come from ManageImageTabModel itself, so an index of another model, a proxy
    // included, draws none.
    const auto *model = qobject_cast<const ManageImageTabModel *>(index.model());
    if (!model)
        return;
    painter.save();
    // Cuts off a label that begins before `right` but runs past it; the loop stops at the first
    // one that would begin at or beyond it.
    painter.setClipRect(QRect(topLeft, QPoint(right, topLeft.y() + 100)));
    QPoint at = topLeft;
    for (const ManageImagePageState::PictureLabel &label : model->labels(index.row())) {
        if (at.x() >= right)
            break;
        const int width = label.golden ? GoldenLabel::paint(painter, at, label.text)
                                       : SimpleLabel::paint(painter, at, label.text);
        // Each label starts where the one before ended, plus the spacing.
        at.rx() += width + PictureLabelStyle::spacing;
    }
    painter.restore();
}
