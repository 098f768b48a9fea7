#pragma once

#include "controls/dialogs/overlayDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class AppEvents;
class PickedImagesProcessing;
class ProcessingMark;
class QLabel;
class QProgressBar;
class QPushButton;

// "处理中...": follows the preparation of the pictures picked for an order. A spinner until the
// first file is handled, then a bar with "已处理 n / N 个文件"; when done a green check with
// "开始上传", after a failure a red mark. "取消" (every state but done) stops the preparation and
// drops what it made. A click beside the card does not close it.
class PickedImagesDialog : public OverlayDialog {
    Q_OBJECT
public:
    // `processing` must outlive the dialog; `events` carries the upload notice's link.
    PickedImagesDialog(QWidget *context, AppEvents &events, PickedImagesProcessing &processing);

    // Shows the dialog over `context`'s window and completes when it has closed.
    static QCoro::Task<void> show(QWidget *context, AppEvents &events, PickedImagesProcessing &processing);

    QLabel *messageLabel() const { return m_message; }
    QProgressBar *progressBar() const { return m_progress; }
    ProcessingMark *mark() const { return m_mark; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *startButton() const { return m_start; }

private:
    void showState();

    QPointer<QWidget> m_context;
    AppEvents &m_events;
    PickedImagesProcessing &m_processing;
    ProcessingMark *m_mark = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_start = nullptr;
};

// The round mark above the message: a turning arc while waiting, a green check when done, a red
// cross after a failure, nothing otherwise.
class ProcessingMark : public QWidget {
    Q_OBJECT
public:
    enum class Kind { None, Spinner, Done, Failed };
    explicit ProcessingMark(QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    Kind m_kind = Kind::None;
    int m_angle = 0;
    int m_timer = 0;
};
