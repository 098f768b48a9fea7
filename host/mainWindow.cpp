#include "mainWindow.h"

#include "initialGeometry.h"
#include "titleBarTheme.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace host {

namespace {
QStringList localFiles(const QMimeData *mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(u"quorvane"_s);
    const QRect geometry = initialGeometry(nullptr);
    // The origin is the outer frame's corner, the size the area the module draws in.
    move(geometry.topLeft());
    resize(geometry.size());
    setAcceptDrops(true);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    create();
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    applyTitleBarTheme(internalWinId());
}

MainWindow::~MainWindow() = default;

bool MainWindow::isCreated() const {
    return windowHandle() != nullptr && internalWinId() != 0;
}

void MainWindow::setContent(QWidget *content) {
    if (content == m_content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
    }
    m_content = content;
    if (content) {
        m_layout->addWidget(content);
        content->show();
        if (isActiveWindow())
            content->setFocus();
        // The module's first screen is drawn before the window appears, so the window never
        // shows up empty. Queued: what the module sets up right after handing over its root
        // (its start page, its first-frame actions) belongs in that frame.
        if (!m_firstFrameDrawn && !m_offscreenFrameQueued) {
            m_offscreenFrameQueued = true;
            QTimer::singleShot(0, this, &MainWindow::drawFirstFrameOffscreen);
        }
    }
}

void MainWindow::drawFirstFrameOffscreen() {
    m_offscreenFrameQueued = false;
    // A window already on screen draws its first frame itself (see eventFilter).
    if (m_firstFrameDrawn || isVisible() || !m_content)
        return;
    const qreal ratio = devicePixelRatioF();
    QImage frame(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    render(&frame);
    reportFirstFrame();
}

void MainWindow::reportFirstFrame() {
    m_firstFrameDrawn = true;
    runFirstFrameActions();
    emit firstFrameDrawn();
}

void MainWindow::whenFirstFrameDrawn(std::function<void()> action) {
    if (!action)
        return;
    if (m_firstFrameDrawn && m_firstFrameActions.empty()) {
        // The frame is on screen already: act now, so that what the action changes (the
        // window's shape) is drawn in the very next frame instead of one later.
        action();
        return;
    }
    m_firstFrameActions.push_back(std::move(action));
}

void MainWindow::runFirstFrameActions() {
    // Actions may register further actions or close the window; take the list first.
    auto actions = std::move(m_firstFrameActions);
    m_firstFrameActions.clear();
    for (auto &action : actions)
        action();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (!m_firstFrameDrawn && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_firstFrameDrawn = true;
        // The expose is painted and flushed right after this filter returns; the actions run
        // once that frame is on screen.
        QTimer::singleShot(0, this, &MainWindow::reportFirstFrame);
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Qt gives the focus back to the widget that had it; only a window without one hands
        // it to the module.
        if (m_content && !focusWidget())
            m_content->setFocus();
        break;
    case QEvent::ThemeChange:
        applyTitleBarTheme(internalWinId());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (localFiles(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    emit dragEntered(event->position().toPoint());
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event) {
    if (localFiles(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    emit dragMoved(event->position().toPoint());
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent *event) {
    event->accept();
    emit dragLeft();
}

void MainWindow::dropEvent(QDropEvent *event) {
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit filesDropped(paths, event->position().toPoint());
}

} // namespace host
