#pragma once

#include "provider/common/appEvents.h"

#include <QJsonObject>
#include <QString>

// Opens the picture workspace or the shooting script of an order, or the chat page of a conversation from
// anywhere. The service only names the route; the request goes out through AppEvents, which the root hands to
// the router, so that services stay free of widgets.
class SimpleRouteService {
public:
    using Query = AppEvents::Query;

    // `events` must outlive the service.
    explicit SimpleRouteService(AppEvents &events);

    // Pushes "manageImage" with "order_id" (decimal) and "is_buyer" ("true"/"false"); going back
    // returns to the caller.
    void routeToManageImagePage(bool isBuyer, qint64 orderId) const;
    // Pushes "editScript" with "order_id" (decimal).
    void routeToEditScriptPage(qint64 orderId) const;
    // Pushes "chatPage" with "selectedConversation": the conversation record as JSON text,
    // percent-encoded as a URI component.
    void routeToChatPage(const QJsonObject &conversation) const;

    // The query parameters of those two routes.
    static Query manageImageQuery(bool isBuyer, qint64 orderId);
    static Query chatPageQuery(const QJsonObject &conversation);
    // The conversation record back from a "selectedConversation" value; an empty object when the
    // value is not an encoded JSON object.
    static QJsonObject decodeConversation(const QString &selectedConversation);

private:
    AppEvents &m_events;
};
