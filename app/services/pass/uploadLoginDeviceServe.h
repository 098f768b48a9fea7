#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// Tells the backend which device and client the signed-in user works from, once per sign-in.
class UploadLoginDeviceServe {
public:
    // A JSON object whose members keep their order (the backend receives them as listed).
    using OrderedJson = QList<std::pair<QString, QJsonValue>>;

    // True when the backend accepted the registration; its renewed token is then stored.
    // False without a reply, on a refusal, or when the device identity cannot be read.
    static QCoro::Task<bool> call();

    // "brand", "is_physical_device", "uuid", "model".
    static QCoro::Task<OrderedJson> getDeviceInfo();

    // The whole registration body in its member order, completing `deviceInfo`.
    static OrderedJson buildBody(OrderedJson deviceInfo);

    static QByteArray encode(const OrderedJson &members);
};
