#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// What every order read and write does with a reply it accepts, and with a failure.
namespace OrderCallSupport {

// Renews the session with the reply's token. An empty token would end the session in memory, so
// only a real one is stored.
QCoro::Task<void> storeToken(QString token);

// "<what>: <detail>" into the log; the screen decides what the user sees.
void logFailure(const QString &what, const QString &detail);

} // namespace OrderCallSupport
