/*
 * Turns the user's app theme setting into a dark or light title bar. The decision is kept apart
 * from the Windows calls, so it builds on every platform.
 */
#include "titleBarTheme.h"

#ifdef Q_OS_WIN
#include <QSettings>

#include <dwmapi.h>
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace host {

std::optional<bool> darkTitleBarFor(const QVariant &appsUseLightTheme) {
    if (!appsUseLightTheme.isValid())
        return std::nullopt;
    bool isNumber = false;
    // toInt() returns 0 on failure, which would read as dark, so the flag decides first: "abc"
    // gives no decision, 0 gives true and 1 gives false.
    const int value = appsUseLightTheme.toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return value == 0;
}

#ifdef Q_OS_WIN
void applyTitleBarTheme(WId window) {
    if (!window)
        return;
    const QSettings personalize(
        u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s,
        QSettings::NativeFormat);
    const std::optional<bool> dark = darkTitleBarFor(personalize.value(u"AppsUseLightTheme"_s));
    // Without a decision the title bar keeps its current look.
    if (!dark)
        return;
    // DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
    constexpr DWORD useImmersiveDarkMode = 20;
    const BOOL value = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window), useImmersiveDarkMode, &value, sizeof value);
}
#else
void applyTitleBarTheme(WId) {}
#endif

} // namespace host
