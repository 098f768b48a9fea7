#pragma once

class AppEvents;
class Router;

// Connects the application's events to the screen, once, for as long as `router` lives: routes
// are opened or pushed on `router`, toasts are shown over its window, and the session moves the
// client between the sign-in window (the sign-in page, 400 × 500) and the main window (the first
// page, 1000 × 600) of the host's window. Without a host window (tests) only the pages change.
void connectAppEvents(AppEvents &events, Router &router);

// The pause between hiding the sign-in window and showing the main one.
inline constexpr int reshapeDelayMs = 50;
