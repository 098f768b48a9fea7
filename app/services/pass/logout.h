#pragma once

#include <QCoro/QCoroTask>

// Ends the session: the token and the user id are gone from memory and storage, and the window
// shows the sign-in page. The chat sign-in, the cloud-disk authorisation, the transfer queue,
// the cached configuration and the stored phone number stay.
class Logout {
public:
    static QCoro::Task<void> call();
};
