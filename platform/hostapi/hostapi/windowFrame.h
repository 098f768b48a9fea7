#pragma once

#include "hostapi/hostPlugin.h"
#include "hostapi/pluginNames.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGui/qwindowdefs.h>

#include <functional>

class QWidget;

namespace hostapi {

// The host's main window as the module drives it. Sizes and positions are logical pixels; the
// host maps them to the monitor's scale. The channel side answers "dragAppWindow" (a system move
// started from an area the module draws) and nothing else.
class WindowFrame : public HostPlugin {
public:
    QString name() const override { return pluginNames::windowFrame(); }

    // The native handle of the main window, 0 when there is none.
    virtual WId handle() const = 0;

    // While switched off, show() leaves the window hidden. On by default.
    virtual void setCanBeShown(bool allowed) = 0;
    virtual bool canBeShown() const = 0;

    // Limits for the user's resizing and for setSize(); an empty size removes the limit.
    virtual void setMinimumSize(const QSize &size) = 0;
    virtual QSize minimumSize() const = 0;
    virtual void setMaximumSize(const QSize &size) = 0;
    virtual QSize maximumSize() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;

    // Position of the window's outer frame on the desktop.
    virtual void setPosition(const QPoint &position) = 0;
    virtual QPoint position() const = 0;
    // Size of the area the module draws in; raised to the minimum and lowered to the maximum.
    virtual void setSize(const QSize &size) = 0;
    virtual QSize size() const = 0;
    // Centres the window on the available area of the screen it is on.
    virtual void centerOnScreen() = 0;

    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;

    virtual void maximize() = 0;
    virtual void restore() = 0;
    virtual bool isMaximized() const = 0;

    // Height of the caption the system draws above the module's area (0 without one).
    virtual int captionHeight() const = 0;

    // Closes the window, which ends the program.
    virtual void close() = 0;

    // Puts the module's root widget into the window, filling it. The module keeps ownership and
    // deletes its root before it shuts down; nullptr takes the current one out.
    virtual void setContent(QWidget *content) = 0;
    virtual QWidget *content() const = 0;

    // Runs `action` once after the window has drawn its first frame; at once, inside the call,
    // when that has already happened.
    virtual void whenFirstFrameDrawn(std::function<void()> action) = 0;
};

} // namespace hostapi
