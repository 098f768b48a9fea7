#pragma once

#include <QColor>
#include <QWidget>

// Draws a dashed rounded border around the element it wraps, e.g. the drop zone of a picture.
class DashBorder : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child` (may be nullptr for an empty frame).
    explicit DashBorder(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setStrokeWidth(qreal width);
    qreal strokeWidth() const { return m_strokeWidth; }
    // Dash and gap lengths in pixels.
    void setDashPattern(qreal dash, qreal gap);
    QList<qreal> dashPattern() const { return {m_dash, m_gap}; }
    void setRadius(qreal radius);
    void setPadding(int padding);
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();

    QWidget *m_child;
    QColor m_color{255, 255, 255, 140};
    qreal m_strokeWidth = 1.5;
    qreal m_dash = 6;
    qreal m_gap = 4;
    qreal m_radius = 8;
    int m_padding = 6;
};
