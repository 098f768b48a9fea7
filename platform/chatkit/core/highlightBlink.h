#pragma once

#include <QString>

namespace chatkit {

// The blink of a message that a jump landed on: six ticks of 300 ms, lit on the odd counts (three
// flashes), then off for good.
class HighlightBlink {
public:
    static constexpr int intervalMs = 300;

    void start(const QString &msgID) {
        m_msgID = msgID;
        m_counter = 6;
    }
    // One tick of the timer; false once the blink is over (the timer stops).
    bool tick() {
        if (m_counter > 0)
            --m_counter;
        return m_counter > 0;
    }
    void stop() { m_counter = 0; }
    bool running() const { return m_counter > 0; }
    bool isLit(const QString &msgID) const { return m_counter % 2 == 1 && msgID == m_msgID; }
    const QString &target() const { return m_msgID; }

private:
    QString m_msgID;
    int m_counter = 0;
};

} // namespace chatkit
