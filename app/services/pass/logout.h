#pragma once

#include <QCoro/QCoroTask>

class AppEvents;

// Ends the session: the token and the user id are gone from memory and storage, then the window
// shows the sign-in page (through AppEvents, in the sign-in window). The chat sign-in, the
// cloud-disk authorisation, the transfer queue, the cached configuration and the stored phone
// number stay. Every sign-out goes through here, so the sign-in page is built once.
class Logout {
public:
    // `events` must outlive the sign-out that call() starts; the Logout itself may go at once.
    explicit Logout(AppEvents &events);

    QCoro::Task<void> call();

    // The token and the user id only, for a sign-in that stops half-way.
    static QCoro::Task<void> clearSession();

private:
    AppEvents &m_events;
};
