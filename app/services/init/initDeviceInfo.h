#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

// The device identity the client reports to the backend: the platform name and a stable
// identifier of this machine. Read once at start-up and again at each device registration.
class InitDeviceInfo {
public:
    // Reads the identity into platform() and deviceId(). Without a machine identifier from the
    // system, an identifier generated once and kept in the preferences under "MyDeviceId"
    // stands in (the preferences must be open). False only when such an identifier had to be
    // made up and could not be kept: deviceId() then holds it for this run only.
    static QCoro::Task<bool> call();
    // call() with the machine identifier given instead of asked from the system.
    static QCoro::Task<bool> identify(QByteArray machineId);

    static inline const QString generatedIdKey = QStringLiteral("MyDeviceId");

    // "windows" on Windows, "macos" on macOS, otherwise the kernel's name ("linux"). Empty
    // before the first call().
    static QString platform();
    // Empty before the first call().
    static QString deviceId();

    // The running system's platform name as call() sets it.
    static QString currentPlatformName();
    // The identifier derived from the operating system's machine identifier: the raw machine id
    // identifies the computer to every program and must not leave it, so the client sends an
    // identifier keyed to this application instead (stable for the machine, useless for
    // matching the machine in another program's data). Empty for an empty machine id.
    static QString deriveDeviceId(const QByteArray &machineId);
};
