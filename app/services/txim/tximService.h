#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

class AppEvents;
namespace im {
class ImManager;
}

// The small chat services other parts of the client call. Holds no state of its own: make one
// where it is needed.
class TximService {
public:
    // Both must outlive the service and the calls it starts.
    TximService(im::ImManager &sdk, AppEvents &events);

    // The total of unread messages, also put into GlobalData's counter; 0 when the SDK refuses.
    QCoro::Task<int> freshUnreadMessageCount();
    // Sends `text` to the group `groupID` (an order's group is "@MLRD#" + order id) with high
    // priority, never to a single user. False, after an error toast, when the message cannot be
    // made or sent.
    QCoro::Task<bool> sendMessage(QString groupID, QString text);
    // Opens the chat page on the one-to-one conversation with customer service.
    void jumpToCustomerServiceChat();

    // The conversation record of the customer-service chat.
    static QJsonObject customerServiceConversation();

private:
    im::ImManager &m_sdk;
    AppEvents &m_events;
};
