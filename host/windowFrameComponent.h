#pragma once

#include "hostapi/windowFrame.h"

#include <QPointer>

namespace host {

class MainWindow;

// The window-frame component over the program's main window. It shows the window as soon as the
// window has drawn its first frame (unless showing is switched off). The window may go away
// before the component (the user closed it); every operation then does nothing and the channel
// answers "dragAppWindow" with its error.
class WindowFrameComponent final : public hostapi::WindowFrame {
public:
    explicit WindowFrameComponent(MainWindow *window);
    ~WindowFrameComponent() override;

    void invokeMethod(const QString &method, const QVariantMap &arguments,
                      hostapi::ReplyHandler reply) override;

    WId handle() const override;
    void setCanBeShown(bool allowed) override { m_canBeShown = allowed; }
    bool canBeShown() const override { return m_canBeShown; }
    void setMinimumSize(const QSize &size) override;
    QSize minimumSize() const override;
    void setMaximumSize(const QSize &size) override;
    QSize maximumSize() const override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    void setPosition(const QPoint &position) override;
    QPoint position() const override;
    void setSize(const QSize &size) override;
    QSize size() const override;
    void centerOnScreen() override;
    void setTitle(const QString &title) override;
    QString title() const override;
    void maximize() override;
    void restore() override;
    bool isMaximized() const override;
    int captionHeight() const override;
    void close() override;
    void setContent(QWidget *content) override;
    QWidget *content() const override;
    void whenFirstFrameDrawn(std::function<void()> action) override;

private:
    QPointer<MainWindow> m_window;
    bool m_canBeShown = true;
    QMetaObject::Connection m_showOnFirstFrame;
};

} // namespace host
