#pragma once

#include <QColor>
#include <QFont>

namespace chatkit {

// The colours and sizes the kit draws with. The client fills it from its chat theme.
struct ChatKitStyle {
    QColor listBackground{0xFF202020};
    QColor selfBubble{0xFFD1E3FF};
    QColor otherBubble{0xFFEDEDED};
    QColor highlightBubble{0xFFF5A623};
    QColor bubbleText{0xFF333333};
    QColor linkText{0xFF1A5599};
    QColor nameText{0xFF999999};
    QColor tipText{0xFF888888};
    QColor statusText{0xFF999999};
    QColor errorIcon{0xFFE5484D};
    QColor hoverBarBorder{0xFFD9DDE0};
    QColor hoverBarIcon{0xFF8F959E};
    QColor primary{0xFF147AFF};
    QFont font;
    int avatarSize = 36;
    int rowSpacing = 12;
    int statusColumn = 24;
    // Share of the row width a bubble may take.
    double bubbleWidthShare = 0.77;
};

} // namespace chatkit
