#pragma once

#include "provider/transfer/transferRows.h"

#include <QStyledItemDelegate>

#include <optional>

// Paints every cell of the transfer list — the file icon and name, the texts, the progress with
// its bar, the row's buttons and the divider below the row — so 5,000 rows cost no widget each.
// A click on a painted button comes out as actionTriggered.
class TransferRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;
    static constexpr int barWidth = 100;
    static constexpr int barHeight = 4;
    static constexpr int buttonGap = 20;
    static constexpr int cellPadding = 12;
    static constexpr int iconSize = 24;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The cells' type: `base` (the view's font) at 10 points.
    static QFont cellFont(const QFont &base);
    // Where the buttons of a record in `status` sit inside an action cell.
    static QList<QRect> buttonRects(const QRect &cell, const QFont &font, int status);
    // The button under `position` in an action cell, if any.
    static std::optional<TransferRows::Action> actionAt(const QRect &cell, const QFont &font, int status,
                                                        QPoint position);
    // The progress bar's rectangle inside a status cell.
    static QRect barRect(const QRect &cell);

signals:
    void actionTriggered(const QModelIndex &index, TransferRows::Action action);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintFile(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintStatus(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintActions(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};
