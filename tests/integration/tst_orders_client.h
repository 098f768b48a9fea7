#pragma once

// Shared set-up of the order integration tests: a client (settings, store, configuration,
// session) pointed at a real sandbox with the demo data.

#include "sandboxProcess.h"

#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/init/initAppConfig.h"
#include "services/settings/deploymentSettings.h"
#include "services/storage/storage.h"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

namespace OrdersTestClient {

inline constexpr qint64 demoSeller = 10001;
inline constexpr qint64 otherSeller = 10002;
inline constexpr qint64 demoBuyer = 20001;
inline constexpr qint64 otherBuyer = 20002;

// Starts the client's side against `sandbox`; false (with a failure logged by QtTest) when any
// step fails.
inline bool connect(SandboxProcess &sandbox) {
    if (!sandbox.isReady()) {
        qWarning() << sandbox.errorString();
        return false;
    }
    if (!DeploymentSettings::loadFromFile(sandbox.settingsPath()))
        return false;
    const QString store = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/prefs.db";
    QDir().mkpath(QFileInfo(store).absolutePath());
    if (!QCoro::waitFor(Storage::instance().init(store)))
        return false;
    return QCoro::waitFor(InitAppConfig::initEncrypt());
}

// Signs `userId` in the way a sign-in would leave the client: token and user id stored.
inline void signIn(SandboxProcess &sandbox, qint64 userId) {
    const QString token = sandbox.createSession(userId);
    QVERIFY(!token.isEmpty());
    QCoro::waitFor(TokenService::setData(token));
    QCoro::waitFor(ConstantUserId::setData(userId));
}

// The decoded query of the newest request to `path`, with repeated keys kept in order.
inline QList<std::pair<QString, QString>> lastQuery(SandboxProcess &sandbox, const QString &path) {
    const std::optional<QJsonObject> request = sandbox.lastRequest(path);
    if (!request)
        return {};
    return QUrlQuery(request->value(QStringLiteral("query")).toString()).queryItems(QUrl::FullyDecoded);
}

inline QStringList values(const QList<std::pair<QString, QString>> &query, const QString &key) {
    QStringList found;
    for (const auto &[k, v] : query) {
        if (k == key)
            found << v;
    }
    return found;
}

// Adds `count` generated orders; returns the id of the first.
inline qint64 generateOrders(SandboxProcess &sandbox, int count, qint64 sellerId, qint64 buyerId,
                             int status = 0, int goodsTypeId = 1) {
    const QJsonObject body{{QStringLiteral("count"), count},
                           {QStringLiteral("sellerId"), sellerId},
                           {QStringLiteral("buyerId"), buyerId},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("goodsTypeId"), goodsTypeId}};
    const auto response = sandbox.call("POST", QStringLiteral("sandbox/orders/generate"),
                                       QJsonDocument(body).toJson(QJsonDocument::Compact));
    return response.body.value(QStringLiteral("firstId")).toInteger();
}

inline bool sandboxPost(SandboxProcess &sandbox, const QString &path, const QJsonObject &body) {
    return sandbox.call("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact)).status == 200;
}

} // namespace OrdersTestClient
