#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class NetworkImageCache;

// Paints one post card: the cover 200 × 200 cropped to fill with an eye and the exposure count
// at its bottom-right corner, and the title below it in at most two lines. The grid's layout
// (card width, gaps, ratio) is the order grid's (OrderCardDelegate).
class ContentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int coverSide = 200;

    explicit ContentCardDelegate(NetworkImageCache &images, QObject *parent = nullptr);

    void setCardSize(QSize size) { m_card = size; }
    QRect cardRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    NetworkImageCache &m_images;
    QSize m_card;
};
