/*
 * Supplies the chat theme as a fixed set of opaque colours, one palette for the single theme type.
 */
#include "provider/chat/defaultThemeData.h"

TximKitTheme DefaultThemeData::themeFor(ThemeType type) {
    switch (type) {
    case ThemeType::brisk:
        break;
    }
    return {true,
            QColor(0xFF147AFF),
            QColor(0xFFC0E1FF),
            QColor(0xFFD1E3FF),
            QColor(0xFFEDEDED),
            QColor(0xFFF2F3F5)};
}
