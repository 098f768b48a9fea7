#pragma once

#include <QWidget>

class QPropertyAnimation;
class QTimer;

// A floating card that slides in at the top of its window, stays a moment and slides away:
// the notice for a new contact request.
class TopNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 1000;
    static constexpr int displayMs = 1500;

    // Shows the notice over `context`'s window (the active window when nullptr).
    static TopNotice *show(QWidget *context, const QString &title, const QString &message);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QTimer *displayTimer() const { return m_displayTimer; }
    QPropertyAnimation *slideAnimation() const { return m_slide; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TopNotice(QWidget *window, const QString &title, const QString &message);
    QRect shownGeometry() const;
    QRect hiddenGeometry() const;
    void slideOut();

    QString m_title;
    QString m_message;
    QTimer *m_displayTimer = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    bool m_leaving = false;
};
