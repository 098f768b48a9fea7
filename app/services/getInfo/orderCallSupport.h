#pragma once

#include <QString>

// What every order read and write does with a failure.
namespace OrderCallSupport {

// "<what>: <detail>" into the log; the screen decides what the user sees.
void logFailure(const QString &what, const QString &detail);

} // namespace OrderCallSupport
