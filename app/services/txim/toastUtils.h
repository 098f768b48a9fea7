#pragma once

#include <QString>

class AppEvents;

// The chat's short notices: a toast over the window (through AppEvents, like every notice of
// the client) and the framed console note of the chat service.
class ToastUtils {
public:
    // `events` must outlive the object.
    explicit ToastUtils(AppEvents &events);

    // `text` briefly, in the dark rounded toast.
    void toast(const QString &text) const;
    // Three console lines: 35 "=", "TENCENT_IM_PRINT:" + `text`, 35 "=".
    static void log(const QString &text);

private:
    AppEvents &m_events;
};
