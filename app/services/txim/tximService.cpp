#include "services/txim/tximService.h"

#include "globalData.h"
#include "im/imConversationManager.h"
#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "provider/common/appEvents.h"
#include "services/route/simpleRouteService.h"

#include <QPointer>

using namespace Qt::StringLiterals;

TximService::TximService(im::ImManager &sdk, AppEvents &events)
    : m_sdk(sdk)
    , m_events(events) {}

QCoro::Task<int> TximService::freshUnreadMessageCount() {
    QCoro::Task<im::ImResult<int>> asking = m_sdk.conversationManager().getTotalUnreadMessageCount();
    const im::ImResult<int> total = co_await asking;
    const int count = total.ok() ? total.data : 0;
    GlobalData::instance().tximTotalUnreadMessageCount.set(count);
    co_return count;
}

QCoro::Task<bool> TximService::sendMessage(QString groupID, QString text) {
    // Taken before the first wait: the caller may drop the service while the message is sent.
    const QPointer<AppEvents> events(&m_events);
    im::ImMessageManager &messages = m_sdk.messageManager();
    const im::ImResult<im::ImMessage> created = messages.createTextMessage(text);
    if (!created.ok()) {
        m_events.showErrorToast(u"创建消息失败："_s + created.desc);
        co_return false;
    }
    QCoro::Task<im::ImResult<im::ImMessage>> sending =
        messages.sendMessage(created.data, QString(), groupID, im::ImPriority::high);
    const im::ImResult<im::ImMessage> sent = co_await sending;
    if (sent.ok())
        co_return true;
    if (events)
        events->showErrorToast(u"发送消息失败"_s + sent.desc);
    co_return false;
}

QJsonObject TximService::customerServiceConversation() {
    return {{u"conversationID"_s, u"c2c_customerservice"_s},
            {u"type"_s, 1},
            {u"userID"_s, u"customerservice"_s},
            {u"showName"_s, u"客服兼CEO"_s}};
}

void TximService::jumpToCustomerServiceChat() {
    SimpleRouteService(m_events).routeToChatPage(customerServiceConversation());
}
