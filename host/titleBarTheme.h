#pragma once

#include <QVariant>
#include <QtGui/qwindowdefs.h>

#include <optional>

namespace host {

// Whether the title bar should be dark for the user's "AppsUseLightTheme" setting: dark exactly
// when it reads 0, light for any other number, no decision when it is missing or not a number.
std::optional<bool> darkTitleBarFor(const QVariant &appsUseLightTheme);

// Applies the user's light/dark app setting to the window's title bar. Only Windows has the
// setting; elsewhere the system draws the title bar as it likes and this does nothing.
void applyTitleBarTheme(WId window);

} // namespace host
