#include "services/route/simpleRouteService.h"

#include <QJsonDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

SimpleRouteService::SimpleRouteService(AppEvents &events)
    : m_events(events) {}

SimpleRouteService::Query SimpleRouteService::manageImageQuery(bool isBuyer, qint64 orderId) {
    return {{u"order_id"_s, QString::number(orderId)}, {u"is_buyer"_s, isBuyer ? u"true"_s : u"false"_s}};
}

// The record {"a":1} becomes %7B%22a%22%3A1%7D. Percent-encoded text is pure ASCII, so the Latin-1
// conversions here and in decodeConversation() lose nothing.
SimpleRouteService::Query SimpleRouteService::chatPageQuery(const QJsonObject &conversation) {
    const QByteArray json = QJsonDocument(conversation).toJson(QJsonDocument::Compact);
    return {
        {u"selectedConversation"_s, QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)))}};
}

// An encoded {} and a malformed value both give an empty object, so a caller can't tell them
// apart.
QJsonObject SimpleRouteService::decodeConversation(const QString &selectedConversation) {
    const QByteArray json = QByteArray::fromPercentEncoding(selectedConversation.toLatin1());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError && document.isObject() ? document.object() : QJsonObject();
}

void SimpleRouteService::routeToManageImagePage(bool isBuyer, qint64 orderId) const {
    m_events.pushRoute(u"manageImage"_s, manageImageQuery(isBuyer, orderId));
}

void SimpleRouteService::routeToEditScriptPage(qint64 orderId) const {
    m_events.pushRoute(u"editScript"_s, {{u"order_id"_s, QString::number(orderId)}});
}

void SimpleRouteService::routeToChatPage(const QJsonObject &conversation) const {
    m_events.pushRoute(u"chatPage"_s, chatPageQuery(conversation));
}
