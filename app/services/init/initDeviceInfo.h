#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

// The device identity the client reports to the backend: the platform name and a stable
// identifier of this machine. Read once at start-up and again at each device registration.
class InitDeviceInfo {
public:
    // Reads the identity into platform() and deviceId(); false when the machine's identifier
    // cannot be read (the values are then left as they were).
    static QCoro::Task<bool> call();

    // "windows" on Windows, "macos" on macOS, otherwise the kernel's name ("linux"). Empty
    // before the first successful call().
    static QString platform();
    // Empty before the first successful call().
    static QString deviceId();

    // The running system's platform name as call() sets it.
    static QString currentPlatformName();
    // The identifier derived from the operating system's machine identifier: the raw machine id
    // identifies the computer to every program and must not leave it, so the client sends an
    // identifier keyed to this application instead (stable for the machine, useless for
    // matching the machine in another program's data). Empty for an empty machine id.
    static QString deriveDeviceId(const QByteArray &machineId);
};
