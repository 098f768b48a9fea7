#pragma once

#include "models/txim/tximKitTheme.h"

#include <QObject>

enum class ThemeType { brisk };

// The chat theme the client gives the chat screens: the bright "brisk" look.
class DefaultThemeData : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    ThemeType themeType() const { return m_themeType; }
    const TximKitTheme &theme() const { return m_theme; }

    // The kit theme of `type`.
    static TximKitTheme themeFor(ThemeType type);

private:
    ThemeType m_themeType = ThemeType::brisk;
    TximKitTheme m_theme = themeFor(ThemeType::brisk);
};
