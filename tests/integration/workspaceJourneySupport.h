#pragma once

// What the workspace journeys share: the sandbox's view of the seller's disk, the order's phase,
// local pictures to upload and a session's chat sign-in.

#include "sandboxProcess.h"
#include "tst_orders_client.h"

#include "services/getInfo/getOrderInfoServe.h"
#include "services/init/initTxim.h"
#include "services/txim/tximCore.h"
#include "utils/typeRegistry.h"

#include "im/imManager.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

namespace WorkspaceJourney {

inline constexpr int wait = 30'000;

// The names in one folder of the demo seller's disk, as the sandbox holds them.
inline QStringList namesIn(SandboxProcess &sandbox, const QString &folder) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("userId"), QString::number(OrdersTestClient::demoSeller));
    query.addQueryItem(QStringLiteral("folder"), folder);
    const auto response =
        sandbox.call("GET", QStringLiteral("sandbox/netdisk/files?") + query.toString(QUrl::FullyEncoded));
    QStringList names;
    for (const QJsonValue &name : response.body.value(QStringLiteral("names")).toArray())
        names.append(name.toString());
    return names;
}

inline int buyerPhase(qint64 orderId) {
    const std::optional<OnlyOrderPhaseData> phases =
        QCoro::waitFor(GetOrderInfoServe::getOnlyOrderPhase(orderId));
    return phases ? phases->buyerPhaseSort : -1;
}

// A 640 × 480 JPEG of one colour in `folder`; empty when it could not be written.
inline QString localPicture(const QString &folder, const QString &name, QColor colour) {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + u'/' + name;
    return image.save(path, "JPEG", 90) ? path : QString();
}

// Signs the session's chat in and waits until it is `user`.
inline bool startChat(TypeRegistry &shared, const QString &user) {
    InitTxim txim(TximCore::from(shared));
    QCoro::waitFor(txim.initIMSDKAndAddIMListeners());
    return txim.initialized() &&
           QTest::qWaitFor([&] { return TximCore::from(shared).sdk().loginUser() == user; }, wait);
}

} // namespace WorkspaceJourney
