#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class NetworkImageCache;

// Paints one shot card from the ScriptCards roles, in one of two layouts:
// - Editor: cells at most 400 wide, 2.5 : 1, rows 24 and columns 16 apart: the title "镜头N", the
//   first reference picture 100 × 100 (or a placeholder), a column of the first lighting and
//   scene pictures 50 × 50 under their group icons, the tags "焦段：", "时长：", "视角：", "景别："
//   and the edit icon in the top right corner.
// - History: cells at most 200 wide, 0.72 : 1: the same pictures and tags, "说明：" with the notes,
//   and the selection mark in the lower left corner of a ticked card.
class ScriptCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Layout { Editor, History };
    static constexpr int rowGap = 24;
    static constexpr int columnGap = 16;
    static constexpr int referenceSide = 100;
    static constexpr int tileSide = 50;

    ScriptCardDelegate(Layout layout, NetworkImageCache &images, QObject *parent = nullptr);

    static int maxCardWidth(Layout layout) { return layout == Layout::Editor ? 400 : 200; }
    static double widthToHeight(Layout layout) { return layout == Layout::Editor ? 2.5 : 0.72; }
    // The card size that fills a row of a `viewportWidth` wide grid with cards at most the
    // layout's width, and the grid cell around it.
    static QSize cardSize(Layout layout, int viewportWidth);
    static QSize cellSize(Layout layout, int viewportWidth);

    void setCardSize(QSize size) { m_card = size; }
    QRect cardRect(const QRect &cell) const;
    // Where the edit icon of the card in `cell` takes clicks.
    QRect editIconRect(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintPicture(QPainter &painter, const QRect &box, const QString &url, qreal ratio) const;

    Layout m_layout;
    NetworkImageCache &m_images;
    QSize m_card;
};
