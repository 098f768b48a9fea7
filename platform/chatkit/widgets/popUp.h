#pragma once

#include <QPoint>

class QWidget;

namespace chatkit {

// Shows the pop-up `popup` with its bottom left at `globalBottomLeft`, moved as needed to stay on
// that screen.
void popUpAbove(QWidget &popup, QPoint globalBottomLeft);

} // namespace chatkit
