#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace host {

// The program's one window: standard frame, title "quorvane", the scaled initial geometry, and
// the module's root widget as its only content. It reports its first drawn frame, file drops and
// its closing; it never decides anything about the module.
//
// The first frame is the module's: a window that gets its content while still hidden draws
// that content once off screen, and only then reports the frame (the host shows the window
// then). A window shown before it has content reports its first exposed frame.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // False when the native window could not be made; the program then ends with status 1.
    bool isCreated() const;

    // The module's root widget fills the window; it stays owned by the module.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool hasDrawnFirstFrame() const { return m_firstFrameDrawn; }
    // Runs `action` once after the first frame has been drawn: queued behind that frame, or at
    // once when it has been drawn already. The actions run before firstFrameDrawn() is emitted.
    void whenFirstFrameDrawn(std::function<void()> action);

    void setDropsEnabled(bool enabled) { setAcceptDrops(enabled); }

signals:
    void firstFrameDrawn();
    void dragEntered(const QPoint &position);
    void dragMoved(const QPoint &position);
    void dragLeft();
    void filesDropped(const QStringList &paths, const QPoint &position);
    void closed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void drawFirstFrameOffscreen();
    void reportFirstFrame();
    void runFirstFrameActions();

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    bool m_firstFrameDrawn = false;
    bool m_offscreenFrameQueued = false;
    std::vector<std::function<void()>> m_firstFrameActions;
};

} // namespace host
