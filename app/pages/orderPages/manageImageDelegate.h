#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class CloudDiskPictures;
class QPainter;
struct BaiduImageFile;

// What the workspace's list and grid delegates share: thumbnails through CloudDiskPictures (a
// placeholder until they are there), the painted checkbox and labels, and clicks: a click on the
// checkbox toggles the picture's selection, one on its thumbnail or name opens the viewer.
class ManageImageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Area { None, Checkbox, Picture };

    using QStyledItemDelegate::QStyledItemDelegate;

    // The pictures of the order's disk; none (placeholders only) until the page knows its token.
    void setPictures(CloudDiskPictures *pictures);

    // The part of the cell `cell` at `pos`.
    virtual Area areaAt(const QRect &cell, const QPoint &pos) const = 0;
    virtual QRect checkboxRect(const QRect &cell) const = 0;
    virtual QRect pictureRect(const QRect &cell) const = 0;

signals:
    void checkboxClicked(const QModelIndex &index);
    void pictureClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The compressed copy of `picture` cropped into `box`, or its placeholder.
    void paintThumbnail(QPainter &painter, const QModelIndex &index, const BaiduImageFile &picture,
                        const QRect &box, qreal pixelRatio, qreal radius) const;
    static void paintCheckbox(QPainter &painter, const QRect &box, bool checked);
    // The picture's labels in a row from `topLeft`, clipped at `right`.
    static void paintLabels(QPainter &painter, const QModelIndex &index, QPoint topLeft, int right);
    static qreal pixelRatio(const QStyleOptionViewItem &option);

private:
    QPointer<CloudDiskPictures> m_pictures;
};
