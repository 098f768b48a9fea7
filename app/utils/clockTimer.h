#pragma once

#include <QObject>
#include <QtGlobal>

// A QTimer that runs on Clock::instance(): single-shot or repeating, restartable, stoppable.
// Started on a ManualClock it fires when the test advances that clock. The clock is taken when
// the timer starts.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject *parent = nullptr);

    void setInterval(qint64 ms) { m_intervalMs = ms; }
    qint64 interval() const { return m_intervalMs; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const { return m_active; }

    // (Re)starts the timer: the next timeout comes one interval from now.
    void start();
    void start(qint64 ms);
    void stop();

signals:
    void timeout();

private:
    void schedule();

    qint64 m_intervalMs = 0;
    bool m_singleShot = false;
    bool m_active = false;
    // Every start and stop makes the timeouts already scheduled stale.
    quint64 m_generation = 0;
};
