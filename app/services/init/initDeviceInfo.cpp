#include "services/init/initDeviceInfo.h"

#include "utils/logCategories.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QSysInfo>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {
struct DeviceValues {
    QString platform;
    QString deviceId;
};

DeviceValues &values() {
    static DeviceValues instance;
    return instance;
}

// Fixed per application so the identifier stays the same across versions of the client.
constexpr QByteArrayView applicationKey = "tarnwick.device-id.v1";
} // namespace

QCoro::Task<bool> InitDeviceInfo::call() {
    const QString deviceId = deriveDeviceId(QSysInfo::machineUniqueId());
    if (deviceId.isEmpty()) {
        qCWarning(lcStartup) << "读取设备信息失败: 系统没有提供设备标识";
        co_return false;
    }
    values().platform = currentPlatformName();
    values().deviceId = deviceId;
    co_return true;
}

QString InitDeviceInfo::platform() {
    return values().platform;
}

QString InitDeviceInfo::deviceId() {
    return values().deviceId;
}

QString InitDeviceInfo::currentPlatformName() {
#if defined(Q_OS_WIN)
    return u"windows"_s;
#elif defined(Q_OS_MACOS)
    return u"macos"_s;
#else
    return QSysInfo::kernelType();
#endif
}

QString InitDeviceInfo::deriveDeviceId(const QByteArray &machineId) {
    const QByteArray trimmed = machineId.trimmed();
    if (trimmed.isEmpty())
        return {};
    QByteArray digest =
        QMessageAuthenticationCode::hash(applicationKey.toByteArray(), trimmed, QCryptographicHash::Sha256)
            .left(16);
    // Shape it as a random-kind UUID so it reads like the identifiers systems report.
    digest[6] = char((digest[6] & 0x0f) | 0x40);
    digest[8] = char((digest[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(digest).toString(QUuid::WithoutBraces);
}
