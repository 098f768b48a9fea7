#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QGraphicsOpacityEffect;

// A short notice drawn over the current page: a light card with an icon, dark text and
// optionally one action link. It sits at the bottom centre of its window, stacks above notices
// that are still showing, and removes itself when its time is over.
class Toast : public QWidget {
    Q_OBJECT
public:
    // Plain: the text alone, white in a dark translucent rounded box (the chat's toasts).
    enum class Kind { Error, Success, Plain };

    // Shows a toast over `context`'s window (the active window when nullptr). Returns nullptr when
    // there is no window to draw on.
    static Toast *show(QWidget *context, Kind kind, const QString &text, int durationMs,
                       const QString &actionText = {});

    // The toasts currently showing over `window`, oldest first (not the ones fading out).
    static QList<Toast *> activeToasts(QWidget *window);

    Kind kind() const { return m_kind; }
    QString text() const;
    int durationMs() const;
    // Null without an action.
    QPushButton *actionButton() const { return m_action; }
    QTimer *lifeTimer() const { return m_lifeTimer; }
    bool isDismissed() const { return m_dismissed; }

    // Fades out and deletes itself.
    void dismiss();

signals:
    void actionTriggered();
    // The time is over (or the action was used); the toast fades out and deletes itself.
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Toast(QWidget *window, Kind kind, const QString &text, int durationMs, const QString &actionText);
    static void relayout(QWidget *window);

    Kind m_kind;
    QLabel *m_text = nullptr;
    QPushButton *m_action = nullptr;
    QTimer *m_lifeTimer = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    bool m_dismissed = false;
};

// The small round icon of a notice, painted so it is crisp at any scale.
class NoticeIcon : public QWidget {
    Q_OBJECT
public:
    NoticeIcon(Toast::Kind kind, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Toast::Kind m_kind;
};
