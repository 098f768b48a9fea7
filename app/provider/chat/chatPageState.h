#pragma once

#include "im/imTypes.h"
#include "models/order/simpleOrderInfoData.h"
#include "models/txim/customMessages.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class ChatBackend;
class MessageHistory;
class VoteDetailState;

// What the chat page knows and decides for the conversation it shows: its title, whether it is an
// order's group and that order (for the order button), the customer-service typing text, the
// pending join requests of a group, the draft, and the history. The page is a thin widget over it.
class ChatPageState : public QObject {
    Q_OBJECT
public:
    static constexpr auto orderGroupPrefix = u"@MLRD#";

    // `backend` must outlive the state.
    ChatPageState(ChatBackend &backend, bool showReadStatus, QObject *parent = nullptr);
    ~ChatPageState() override;

    // Shows `conversation`: a fresh history (its newest page), the title query and, for an order
    // group, the order query. Opening the conversation already shown does nothing.
    void open(const im::ImConversation &conversation);
    const im::ImConversation &conversation() const { return m_conversation; }
    // The peer's user id for a one-to-one conversation, else the group id.
    QString convID() const;
    MessageHistory *history() const { return m_history.get(); }

    const QString &conversationTitle() const { return m_title; }
    // "对方正在输入中..." while a customer-service peer types; nothing once cleared.
    const std::optional<QString> &typingText() const { return m_typingText; }
    bool isOrderGroup() const { return m_isOrderGroup; }
    const std::optional<SimpleOrderInfoData> &simpleOrderInfo() const { return m_order; }
    bool isBuyer() const { return m_isBuyer; }
    // The integer after "@MLRD#"; 0 when it is none.
    qint64 orderId() const;
    // The order button: an order group whose order is loaded with goods type 1.
    bool showsOrderButton() const;
    void openOrder();

    // The group's requests not handled yet, oldest first.
    const QList<im::ImGroupApplication> &joinRequests() const { return m_joinRequests; }
    int pendingJoinRequests() const { return int(m_joinRequests.size()); }
    // "2 条入群请求"; empty without pending requests.
    QString joinRequestBanner() const;
    // Accepts or refuses the pending request of `fromUser`. Handled, it leaves the list (and the
    // banner's count); refused by the service, it stays and the error toast says why. A request
    // already being answered is not sent again.
    QCoro::Task<bool> handleJoinRequest(QString fromUser, bool accept);

    // The order of an order group into `simpleOrderInfo`. False (after the toast "网络连接不畅，请稍后再试"
    // when no usable answer came) when it is not loaded; an id that is no integer fails silently.
    QCoro::Task<bool> getSimpleOrderInfo();
    QCoro::Task<void> getConvTitle();
    QCoro::Task<void> refreshJoinRequests();
    // The state of the voters page of a poll option (the caller takes it).
    VoteDetailState *voteDetail(const PollMessage::Option &option) const;
    // The conversations a message can be forwarded to (those a list would show).
    QCoro::Task<QList<im::ImConversation>> forwardTargets();

    // Leaving the page: the text in the input field becomes the conversation's draft (an empty
    // text removes it), then the unread counter is asked again.
    QCoro::Task<void> leave(QString inputText);

signals:
    void changed();
    // A draft to put into the input field of a freshly opened conversation.
    void draftRestored(const QString &text);

private:
    ChatBackend &m_backend;
    const bool m_showReadStatus;
    im::ImConversation m_conversation;
    std::unique_ptr<MessageHistory> m_history;
    QString m_title;
    std::optional<QString> m_typingText = QString();
    bool m_isOrderGroup = false;
    std::optional<SimpleOrderInfoData> m_order;
    bool m_isBuyer = false;
    QList<im::ImGroupApplication> m_joinRequests;
    QSet<QString> m_answering;
    // Bumped by every open: answers for an earlier conversation are dropped.
    quint64 m_generation = 0;
};
