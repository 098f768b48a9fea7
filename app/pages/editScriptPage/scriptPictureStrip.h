#pragma once

#include "services/download/urlToFileServe.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>

class NetworkImageCache;

// One picture group of the edit sheet in a row: 100 × 100 thumbnails cropped to fill, each with
// a remove mark at its top right, reordered by dragging one along the row; the add tile (100 ×
// 100 while the group is empty, else 40 pixels wide over a fade at the right end). A picture
// shows its local file when it has one, else its address through the image cache.
class ScriptPictureStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 100;
    static constexpr int gap = 8;
    static constexpr int addTileWidth = 40;
    static constexpr int removeSide = 20;

    explicit ScriptPictureStrip(NetworkImageCache &images, QWidget *parent = nullptr);

    void setPictures(const QList<UrlFilePatch> &pictures);
    qsizetype count() const { return m_pictures.size(); }

    QRect thumbnailRect(int position) const;
    QRect removeRect(int position) const;
    QRect addRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void addRequested();
    void removeRequested(int position);
    void moveRequested(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage thumbnail(const UrlFilePatch &picture);
    int positionAt(int x) const;

    NetworkImageCache &m_images;
    QList<UrlFilePatch> m_pictures;
    QHash<QString, QImage> m_decoded; // local files decoded at thumbnail size
    int m_pressed = -1;
    QPoint m_pressPos;
    QPoint m_dragPos;
    bool m_dragging = false;
};
