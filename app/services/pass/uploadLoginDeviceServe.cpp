/*
 * Gathers facts about the device and the client, writes them as JSON text and posts them as one
 * registration. call() drives the path: it takes the device record from getDeviceInfo(), refreshes
 * the identity, lets buildBody() add the user, platform, app and location members, and sends the
 * bytes from encode(). The members stay in a list of pairs all the way, because a QJsonObject
 * would sort them by key.
 */
#include "services/pass/uploadLoginDeviceServe.h"

#include "globalData.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/init/initDeviceInfo.h"
#include "services/logger/loggerManager.h"
#include "services/pass/clientPackageInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {
const QString devicePath = u"/mobileapp/user/pass/post_login_device_info"_s;

QString productName() {
    return QSysInfo::prettyProductName();
}
} // namespace

QCoro::Task<UploadLoginDeviceServe::OrderedJson> UploadLoginDeviceServe::getDeviceInfo() {
    co_return OrderedJson{
        {u"brand"_s, productName()},
        {u"is_physical_device"_s, true},
        {u"uuid"_s, InitDeviceInfo::deviceId()},
        {u"model"_s, productName()},
    };
}

UploadLoginDeviceServe::OrderedJson UploadLoginDeviceServe::buildBody(OrderedJson body) {
    // Written again as a boolean: true exactly when the device record said true.
    for (auto &[key, value] : body)
        if (key == u"is_physical_device")
            value = value.isBool() && value.toBool();
    const GlobalData &global = GlobalData::instance();
    body.append({u"user_id"_s, ConstantUserId::currentUserId()});
    body.append({u"platform"_s, InitDeviceInfo::platform()});
    body.append({u"platform_version"_s, QSysInfo::productVersion()});
    body.append({u"app_version"_s, ClientPackageInfo::version()});
    body.append({u"app_build_number"_s, ClientPackageInfo::buildNumber()});
    body.append({u"app_name"_s, ClientPackageInfo::appName()});
    body.append({u"app_package_name"_s, ClientPackageInfo::packageName()});
    // With both parts empty this is still one blank, not an empty string.
    body.append({u"location"_s, QString(global.province.value() + u' ' + global.city.value())});
    return body;
}

// Joins the members by hand in list order. The value 7 becomes the text [7], and cutting the first
// and last byte leaves 7; keys take the same path, so Qt escapes quotes and control characters in
// them. An empty list gives {}.
QByteArray UploadLoginDeviceServe::encode(const OrderedJson &members) {
    QByteArray json = "{";
    for (qsizetype i = 0; i < members.size(); ++i) {
        // A one-element array lets QJsonDocument encode the value; its brackets are dropped.
        const QByteArray key = QJsonDocument(QJsonArray{members[i].first}).toJson(QJsonDocument::Compact);
        const QByteArray value = QJsonDocument(QJsonArray{members[i].second}).toJson(QJsonDocument::Compact);
        if (i > 0)
            json += ',';
        json += key.mid(1, key.size() - 2) + ':' + value.mid(1, value.size() - 2);
    }
    return json + '}';
}

QCoro::Task<bool> UploadLoginDeviceServe::call() {
    OrderedJson deviceInfo = co_await getDeviceInfo();
    // The identity is read again, so the registration reports the machine as it is now.
    if (!co_await InitDeviceInfo::call()) {
        LoggerManager::instance().error(u"设备信息上传失败：无法读取设备信息"_s);
        co_return false;
    }
    // The record was made before the identity was read again, so its uuid may still be empty. Only
    // then is it filled in; a uuid already present stays.
    for (auto &[key, value] : deviceInfo)
        if (key == u"uuid" && value.toString().isEmpty())
            value = InitDeviceInfo::deviceId();
    const QByteArray body = encode(buildBody(std::move(deviceInfo)));
    const BackendOutcome outcome = co_await BackendClient::shared().postJsonText(devicePath, body);
    if (!outcome.succeeded())
        LoggerManager::instance().error(u"设备信息上传失败："_s +
                                        (outcome.answered() ? outcome.envelope->message : outcome.detail));
    co_return outcome.succeeded();
}
