#pragma once

#include "calendarview/calendarPane.h"

// Month: six weeks of day cells. Each cell lists as many of its day's appointments as fit;
// when there are more, the last line becomes a "+N" mark for the rest.
class MonthPane : public CalendarPane {
public:
    Qt::Orientations scrollDirections() const override { return {}; }
    qreal topHeight(const CalendarStyle &style) const override { return style.monthHeaderHeight; }
    qreal leftWidth(const CalendarStyle &) const override { return 0; }

    void layout(const CalendarPaneInput &input) override;

    void paintBody(QPainter &painter, const QRectF &visible,
                   const CalendarPaintContext &context) const override;
    void paintTop(QPainter &painter, const QRectF &visible,
                  const CalendarPaintContext &context) const override;

    CalendarTapDetails hitBody(QPointF position) const override;
    CalendarTapDetails hitTop(QPointF position) const override;

    static constexpr int weeks = 6;

private:
    QSizeF cellSize() const { return {m_contentSize.width() / 7, m_contentSize.height() / weeks}; }
    QRectF cellRect(int dayIndex) const;
    int dayIndexAt(QPointF position) const;
};
