#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

// The client's one look: a dark, slightly translucent window surface (the backdrop colour of the
// main window is 0xCC222222), white-ish texts, the periwinkle accent, and light cards for
// notices. Pages and controls take their colours from here instead of spelling them out.
namespace Theme {

// Colours shared by pages and controls.
inline constexpr QRgb accent = 0xFF7E91FA;
inline constexpr QRgb accentHover = 0xFF93A3FB;
inline constexpr QRgb accentPressed = 0xFF6A7EEB;
inline constexpr QRgb backdrop = 0xCC222222;
inline constexpr QRgb windowBackground = 0xFF222222;
inline constexpr QRgb surface = 0x4D000000; // black at 30 %: cards and fields on the backdrop
inline constexpr QRgb surfaceOpaque = 0xFF2C2C2E;
inline constexpr QRgb text = 0xFFF2F2F5;
inline constexpr QRgb secondaryText = 0xFFA8A8B3;
inline constexpr QRgb disabledText = 0xFF6C6C75;
inline constexpr QRgb divider = 0x1FFFFFFF;
// Notices are light cards with dark text so they stand out on the dark pages.
inline constexpr QRgb noticeText = 0xFF333333;
inline constexpr QRgb noticeCard = 0xFFFFFFFF;
inline constexpr QRgb lightGrey = 0xFFF7F7F7;
inline constexpr QRgb dialogGrey = 0xFF555555;
inline constexpr QRgb success = 0xFF34C759;
inline constexpr QRgb error = 0xFFFF453A;
inline constexpr QRgb tabLine = 0xFFF2F4FF;

// Chinese texts need a CJK face; Latin falls back to the same family so both match in weight.
QString fontFamily();
QFont font(qreal pointSize = 10, int weight = QFont::Normal);

// The application-wide palette and style sheet; the root object calls this once on start.
void apply(QApplication &app);
QString styleSheet();

} // namespace Theme
