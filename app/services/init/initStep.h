#pragma once

class DefaultThemeData;
class TximCore;

// Start-up steps of the chat screens.
class InitStep {
public:
    // Gives the chat screens the client's theme (`theme`'s kit theme).
    static void setTheme(TximCore &core, const DefaultThemeData &theme);
};
