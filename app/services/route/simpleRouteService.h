#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>

// Opens the picture workspace of an order or the chat page of a conversation from anywhere.
// The service only names the route; the root object installs the navigator (the router's
// pushNamed) once, so that services stay free of widgets.
class SimpleRouteService {
public:
    using Query = QMap<QString, QString>;
    using Navigator = std::function<void(const QString &name, const Query &query)>;

    static void setNavigator(Navigator navigator);

    // Pushes "manageImage" with "order_id" (decimal) and "is_buyer" ("true"/"false"); going back
    // returns to the caller.
    static void routeToManageImagePage(bool isBuyer, qint64 orderId);
    // Pushes "chatPage" with "selectedConversation": the conversation record as JSON text,
    // percent-encoded as a URI component.
    static void routeToChatPage(const QJsonObject &conversation);

    // The query parameters of those two routes.
    static Query manageImageQuery(bool isBuyer, qint64 orderId);
    static Query chatPageQuery(const QJsonObject &conversation);
    // The conversation record back from a "selectedConversation" value; an empty object when the
    // value is not an encoded JSON object.
    static QJsonObject decodeConversation(const QString &selectedConversation);
};
