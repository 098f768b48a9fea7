#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class NetworkImageCache;

// Paints one order card: the cover cropped to fill, the theme on one line, and the counterpart's
// round avatar with their name. Pictures come from the image cache decoded at the size they are
// drawn; until they arrive a placeholder is drawn (the view repaints when the cache says so).
class OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 200;
    static constexpr int columnGap = 16;
    static constexpr int rowGap = 24;
    static constexpr qreal widthToHeight = 0.75;
    static constexpr int avatarSize = 14;

    OrderCardDelegate(NetworkImageCache &images, QObject *parent = nullptr);

    // The card size for a view `viewportWidth` wide: as many columns as fit with cards at most
    // 200 wide, then the cards widened to share the row.
    static QSize cardSize(int viewportWidth);
    static int columnCount(int viewportWidth);
    // The grid cell: the card plus its share of the gaps.
    static QSize cellSize(int viewportWidth);

    void setCardSize(QSize size) { m_card = size; }
    QSize cardSize() const { return m_card; }
    // The card's rectangle inside a grid cell.
    QRect cardRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    NetworkImageCache &m_images;
    QSize m_card{maxCardWidth, int(maxCardWidth / widthToHeight)};
};
