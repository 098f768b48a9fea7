#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>

class NetworkImageCache;
struct ContentImageUrlData;

// The editor's pictures: square cells at most 160 wide, 4 apart, each the compressed copy
// cropped to fill with a small remove mark at its bottom-right corner. Cells are dragged to a
// new place; the grid reports the move and waits for the new list.
class ContentPictureGrid : public QListWidget {
    Q_OBJECT
public:
    static constexpr int maxCell = 160;
    static constexpr int gap = 4;
    static constexpr int removeMark = 20;

    ContentPictureGrid(NetworkImageCache &images, QWidget *parent = nullptr);

    void setPictures(const QList<ContentImageUrlData> &pictures);
    // The remove mark's rectangle within a cell.
    static QRect removeMarkRect(const QRect &cell);
    int cellSide() const;

signals:
    void moveRequested(int from, int to);
    void removeRequested(int index);
    void viewRequested(int index);

protected:
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NetworkImageCache &m_images;
    QPoint m_pressPos;
};
