/*
 * Supplies the light palette used by default; the values are positional and must follow the
 * header's member order.
 */
#include "models/txim/tximKitTheme.h"

TximKitTheme TximKitTheme::builtInDefault() {
    return {true,
            QColor(0xFF006EFF),
            QColor(0xFFC0E1FF),
            QColor(0xFFDCEAFD),
            QColor(0xFFFFFFFF),
            QColor(0xFFEBF0F6)};
}
