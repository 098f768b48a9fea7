#include "services/route/simpleRouteService.h"

#include "services/logger/loggerManager.h"

#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
SimpleRouteService::Navigator &navigator() {
    static SimpleRouteService::Navigator installed;
    return installed;
}

void push(const QString &name, const SimpleRouteService::Query &query) {
    if (!navigator()) {
        LoggerManager::instance().warning(u"页面跳转失败: 路由尚未就绪 ("_s + name + u')');
        return;
    }
    navigator()(name, query);
}
} // namespace

void SimpleRouteService::setNavigator(Navigator installed) {
    navigator() = std::move(installed);
}

SimpleRouteService::Query SimpleRouteService::manageImageQuery(bool isBuyer, qint64 orderId) {
    return {{u"order_id"_s, QString::number(orderId)}, {u"is_buyer"_s, isBuyer ? u"true"_s : u"false"_s}};
}

SimpleRouteService::Query SimpleRouteService::chatPageQuery(const QJsonObject &conversation) {
    const QByteArray json = QJsonDocument(conversation).toJson(QJsonDocument::Compact);
    return {
        {u"selectedConversation"_s, QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)))}};
}

QJsonObject SimpleRouteService::decodeConversation(const QString &selectedConversation) {
    const QByteArray json = QByteArray::fromPercentEncoding(selectedConversation.toLatin1());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError && document.isObject() ? document.object() : QJsonObject();
}

void SimpleRouteService::routeToManageImagePage(bool isBuyer, qint64 orderId) {
    push(u"manageImage"_s, manageImageQuery(isBuyer, orderId));
}

void SimpleRouteService::routeToChatPage(const QJsonObject &conversation) {
    push(u"chatPage"_s, chatPageQuery(conversation));
}
