#pragma once

#include <QStringList>
#include <QWidget>

class NetworkImageCache;

// A group's pictures one at a time, paged sideways (the arrows, the wheel or the arrow keys),
// each fitted inside the strip's width; the strip is as tall as the current picture.
class PagedPictureStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxHeight = 420;
    static constexpr int emptyHeight = 120;

    PagedPictureStrip(NetworkImageCache &images, QStringList urls, QWidget *parent = nullptr);

    int current() const { return m_current; }
    void showPage(int page);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage currentImage() const;
    void followPicture();

    NetworkImageCache &m_images;
    QStringList m_urls;
    int m_current = 0;
    int m_height = emptyHeight;
};
