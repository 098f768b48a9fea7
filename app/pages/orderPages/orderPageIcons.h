#pragma once

#include <QColor>
#include <QIcon>

// The order list's small line icons, painted so they stay crisp at any scale.
namespace OrderPageIcons {

QIcon search(const QColor &colour);
// Sort direction: bars getting shorter downwards ("desc") or upwards ("asc"), with an arrow.
QIcon sortDescending(const QColor &colour);
QIcon sortAscending(const QColor &colour);
// The clean-up filter: a funnel.
QIcon cleanupFilter(const QColor &colour);
QIcon chevronDown(const QColor &colour);

} // namespace OrderPageIcons
