#pragma once

#include <QWidget>

class CustomTabView;
class QVariantAnimation;

// The painted row of tabs inside CustomTabView: equal widths within the view's limits, a sliding
// selection marker and a scroll offset when the tabs are wider than the row.
class CustomTabStrip : public QWidget {
    Q_OBJECT
public:
    explicit CustomTabStrip(CustomTabView *view);

    int tabWidth() const;
    int contentWidth() const;
    bool overflows() const;
    QRect tabRect(int index) const; // in strip coordinates, scroll applied
    int tabAt(const QPoint &pos) const;

    void scrollBy(int delta);
    void ensureVisible(int index);
    void moveMarkerTo(int index, bool animated);
    void setAnimationDuration(int ms);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void scrollChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int maxScroll() const;
    void animateScrollTo(int target);

    CustomTabView *m_view;
    QVariantAnimation *m_markerAnimation;
    QVariantAnimation *m_scrollAnimation;
    qreal m_markerPos = 0; // in tab positions, so a resize keeps the marker under its tab
    int m_scroll = 0;
    int m_hovered = -1;
};
