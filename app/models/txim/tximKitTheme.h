#pragma once

#include <QColor>

// The colours the chat screens are drawn with. `light` themes draw dark text on light surfaces.
struct TximKitTheme {
    bool light = true;
    QColor primaryColor;
    QColor lightPrimaryColor;
    QColor selfMessageBubbleColor;
    QColor otherMessageBubbleColor;
    QColor chatHeaderBgColor;
    bool operator==(const TximKitTheme &) const = default;

    // What the chat screens use until the client gives them its own.
    static TximKitTheme builtInDefault();
};
