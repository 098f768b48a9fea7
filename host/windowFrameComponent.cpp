/*
 * Forwards window operations to the main window through a QPointer, which turns null once that
 * window is destroyed. Getters then return zero, false, null or an empty value, and setters drop
 * their argument. The window's first-frame signal leads to show(), the one place that consults
 * m_canBeShown, so hiding, moving and resizing work even while showing is forbidden. Requests from
 * the channel come in through invokeMethod(), which answers its reply handler once on each path.
 */
#include "windowFrameComponent.h"

#include "mainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace host {

WindowFrameComponent::WindowFrameComponent(MainWindow *window)
    : m_window(window) {
    // The window is the context object, so the connection ends with it. With a null window the
    // connection stays empty, and disconnecting it later does nothing.
    if (window)
        m_showOnFirstFrame = QObject::connect(window, &MainWindow::firstFrameDrawn, window, [this] {
            // The module's own first-frame action may have shown the window already.
            if (!isVisible())
                show();
        });
}

WindowFrameComponent::~WindowFrameComponent() {
    // The lambda holds `this` but its lifetime is tied to the window, so a window that outlives
    // the component would otherwise call into a destroyed object on its first frame.
    QObject::disconnect(m_showOnFirstFrame);
}

void WindowFrameComponent::invokeMethod(const QString &method, const QVariantMap &,
                                        hostapi::ReplyHandler reply) {
    if (method != u"dragAppWindow"_s) {
        reply(hostapi::MethodReply::notImplemented());
        return;
    }
    // windowHandle() is null until the widget has a native window, so a drag asked for before then
    // ends in the error reply.
    QWindow *window = m_window ? m_window->windowHandle() : nullptr;
    // A system move needs a window and a platform that can start one from the current press.
    if (!window || !window->startSystemMove()) {
        reply(hostapi::MethodReply::error(u"ERROR_DRAG_APP_WINDOW_FAILED"_s, u"Could not drag app window"_s));
        return;
    }
    reply(hostapi::MethodReply::success());
}

// internalWinId() reports 0 while no native window exists, whereas winId() would force one into
// being just by asking.
WId WindowFrameComponent::handle() const {
    return m_window ? m_window->internalWinId() : 0;
}

// An invalid size, such as a default QSize of (-1, -1), removes the limit. One negative side is
// enough to drop both.
void WindowFrameComponent::setMinimumSize(const QSize &size) {
    if (m_window)
        m_window->setMinimumSize(size.isValid() ? size : QSize(0, 0));
}

QSize WindowFrameComponent::minimumSize() const {
    return m_window ? m_window->minimumSize() : QSize();
}

// An invalid size lifts the limit to the largest Qt allows. QSize(0, 0) counts as valid and is
// passed on as a real maximum.
void WindowFrameComponent::setMaximumSize(const QSize &size) {
    if (m_window)
        m_window->setMaximumSize(size.isValid() ? size : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QSize WindowFrameComponent::maximumSize() const {
    return m_window ? m_window->maximumSize() : QSize();
}

// A refused call is not remembered: after showing is allowed again, somebody has to call show()
// once more.
void WindowFrameComponent::show() {
    if (!m_window || !m_canBeShown)
        return;
    // Just the minimised bit is cleared, so a window that was maximised before it was minimised
    // comes back maximised.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    // show() does nothing for a window already visible; raising and activating bring it forward in
    // that case.
    m_window->raise();
    m_window->activateWindow();
}

void WindowFrameComponent::hide() {
    if (m_window)
        m_window->hide();
}

// Qt counts a minimised window as visible, so the first-frame handler leaves such a window
// minimised.
bool WindowFrameComponent::isVisible() const {
    return m_window && m_window->isVisible();
}

void WindowFrameComponent::setPosition(const QPoint &position) {
    if (m_window)
        m_window->move(position);
}

QPoint WindowFrameComponent::position() const {
    return m_window ? m_window->pos() : QPoint();
}

void WindowFrameComponent::setSize(const QSize &size) {
    // QWidget::resize keeps the size within the minimum and maximum.
    if (m_window)
        m_window->resize(size);
}

QSize WindowFrameComponent::size() const {
    return m_window ? m_window->size() : QSize();
}

void WindowFrameComponent::centerOnScreen() {
    if (!m_window)
        return;
    QScreen *screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The outer frame is centred; before the window was first shown its frame is not known and
    // the inner size stands for it.
    const QSize outer = m_window->frameGeometry().size().expandedTo(m_window->size());
    // move() places the outer frame, hence the outer size here. With 1920x1040 available from (0,
    // 0) and an 800x600 frame the corner lands at (560, 220); adding x() and y() keeps the window
    // on a screen that starts elsewhere.
    m_window->move(available.x() + (available.width() - outer.width()) / 2,
                   available.y() + (available.height() - outer.height()) / 2);
}

void WindowFrameComponent::setTitle(const QString &title) {
    if (m_window)
        m_window->setWindowTitle(title);
}

QString WindowFrameComponent::title() const {
    return m_window ? m_window->windowTitle() : QString();
}

void WindowFrameComponent::maximize() {
    // Setting the maximised bit alone would leave a minimised window minimised.
    if (m_window)
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void WindowFrameComponent::restore() {
    if (m_window)
        m_window->setWindowState(m_window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

bool WindowFrameComponent::isMaximized() const {
    return m_window && m_window->isMaximized();
}

int WindowFrameComponent::captionHeight() const {
    if (!m_window || !m_window->windowHandle())
        return 0;
    // The top margin holds the caption and a border, the bottom one just a border, so their
    // difference is the caption: 31 over 8 gives 23. A frame with no caption is kept from going
    // below 0.
    const QMargins frame = m_window->windowHandle()->frameMargins();
    return qMax(0, frame.top() - frame.bottom());
}

void WindowFrameComponent::close() {
    if (m_window)
        m_window->close();
}

void WindowFrameComponent::setContent(QWidget *content) {
    if (m_window)
        m_window->setContent(content);
}

QWidget *WindowFrameComponent::content() const {
    return m_window ? m_window->content() : nullptr;
}

// With the window gone the action is dropped without ever being run.
void WindowFrameComponent::whenFirstFrameDrawn(std::function<void()> action) {
    if (m_window)
        m_window->whenFirstFrameDrawn(std::move(action));
}

} // namespace host
