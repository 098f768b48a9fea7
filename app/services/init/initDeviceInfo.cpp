#include "services/init/initDeviceInfo.h"

#include "services/storage/storage.h"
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
    // Made up when the system gives no identifier and none is kept yet; the same all run.
    QString generatedId;
};

DeviceValues &values() {
    static DeviceValues instance;
    return instance;
}

// Fixed per application so the identifier stays the same across versions of the client.
constexpr QByteArrayView applicationKey = "tarnwick.device-id.v1";
} // namespace

QCoro::Task<bool> InitDeviceInfo::call() {
    return identify(QSysInfo::machineUniqueId());
}

QCoro::Task<bool> InitDeviceInfo::identify(QByteArray machineId) {
    values().platform = currentPlatformName();
    const QString derived = deriveDeviceId(machineId);
    if (!derived.isEmpty()) {
        values().deviceId = derived;
        co_return true;
    }
    // Some systems report no machine identifier (no machine-id file, a stripped container):
    // an identifier made up once and kept in the preferences stands in for it.
    Storage &storage = Storage::instance();
    const std::optional<QJsonValue> stored = storage.getData(generatedIdKey);
    if (stored && stored->isString() && !QUuid::fromString(stored->toString()).isNull()) {
        values().deviceId = stored->toString();
        co_return true;
    }
    if (values().generatedId.isEmpty())
        values().generatedId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString generated = values().generatedId;
    values().deviceId = generated;
    const bool kept = co_await storage.setData(generatedIdKey, generated);
    if (!kept)
        qCWarning(lcStartup) << "读取设备信息: 系统没有提供设备标识，生成的标识无法保存，仅用于本次运行";
    co_return kept;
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
