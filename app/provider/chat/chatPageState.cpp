/*
 * Holds the state of the one conversation on show and refreshes it from the backend. open() resets
 * everything belonging to the previous conversation, creates a new MessageHistory and starts the
 * queries for title, order and join requests. Each query remembers m_generation before it waits
 * and drops its answer if open() has raised the number since or the object is gone. An accepted
 * answer is stored first and then announced with changed(), so listeners read the new values.
 */
#include "provider/chat/chatPageState.h"

#include "provider/chat/chatBackend.h"
#include "provider/chat/messageHistory.h"
#include "provider/chat/voteDetailState.h"
#include "utils/taskUtils.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

ChatPageState::ChatPageState(ChatBackend &backend, bool showReadStatus, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_showReadStatus(showReadStatus) {
    // The signal names the group concerned; changes in groups other than the shown one cause no
    // query.
    connect(&m_backend, &ChatBackend::groupApplicationsChanged, this, [this](const QString &groupID) {
        if (groupID == m_conversation.groupID)
            runFor(this, refreshJoinRequests());
    });
}

// Defined here because the header only forward-declares MessageHistory, and destroying the
// unique_ptr needs the complete type.
ChatPageState::~ChatPageState() = default;

QString ChatPageState::convID() const {
    return m_conversation.type == im::ImConversationType::c2c ? m_conversation.userID
                                                              : m_conversation.groupID;
}

void ChatPageState::open(const im::ImConversation &conversation) {
    // m_history is tested too, because before the first open() m_conversation is a default value
    // whose ID could match an empty one.
    if (m_history && conversation.conversationID == m_conversation.conversationID)
        return;
    // Raised before any state changes, so answers still under way for the previous conversation no
    // longer match when they arrive.
    ++m_generation;
    m_conversation = conversation;
    m_title.clear();
    m_typingText = QString();
    m_order.reset();
    m_isBuyer = false;
    m_joinRequests.clear();
    // Answers to the old conversation's requests return before they remove their user, so the set
    // has to be emptied here.
    m_answering.clear();
    m_isOrderGroup = conversation.type == im::ImConversationType::group &&
                     conversation.groupID.startsWith(QString::fromUtf16(orderGroupPrefix));
    // Replacing the pointer destroys the old history and with it its peerTyping connection.
    m_history = std::make_unique<MessageHistory>(m_backend, conversation, m_showReadStatus);
    connect(m_history.get(), &MessageHistory::peerTyping, this, [this](bool typing) {
        if (typing)
            m_typingText = u"对方正在输入中..."_s;
        else
            m_typingText.reset();
        emit changed();
    });
    // Listeners hear of the cleared state first, then receive the draft, and the queries start
    // last.
    emit changed();
    if (!conversation.draftText.isEmpty())
        emit draftRestored(conversation.draftText);
    runFor(this, getConvTitle());
    if (m_isOrderGroup)
        runFor(this, getSimpleOrderInfo());
    if (conversation.type == im::ImConversationType::group)
        runFor(this, refreshJoinRequests());
    // Bound to the history and not to this object, since the history is what a later open()
    // replaces.
    runFor(m_history.get(), m_history->open());
}

qint64 ChatPageState::orderId() const {
    bool ok = false;
    // The prefix "@MLRD#" is 6 characters long, so "@MLRD#1234" gives 1234. A rest that is no
    // integer gives 0.
    const qint64 id = m_conversation.groupID.mid(6).toLongLong(&ok);
    return ok ? id : 0;
}

bool ChatPageState::showsOrderButton() const {
    // m_order is empty until the query answers, so the button cannot show before then.
    return m_isOrderGroup && m_order && m_order->goodsTypeId == 1;
}

void ChatPageState::openOrder() {
    if (showsOrderButton())
        m_backend.openOrderWorkspace(m_isBuyer, orderId());
}

QString ChatPageState::joinRequestBanner() const {
    return m_joinRequests.isEmpty() ? QString() : u"%1 条入群请求"_s.arg(m_joinRequests.size());
}

QCoro::Task<bool> ChatPageState::getSimpleOrderInfo() {
    const QString groupID = m_conversation.groupID;
    if (groupID.isEmpty()) {
        m_backend.showErrorToast(u"网络连接不畅，请稍后再试"_s);
        co_return false;
    }
    bool ok = false;
    // Parsed before the await, because m_conversation may be another one afterwards. An ID that
    // does not parse never reaches the backend.
    const qint64 id = groupID.mid(6).toLongLong(&ok);
    if (!ok)
        co_return false;
    const quint64 generation = m_generation;
    QPointer<ChatPageState> self(this);
    auto task = m_backend.simpleOrderInfo(id);
    std::optional<SimpleOrderInfoData> order = co_await task;
    // Comes before the error toast, so a failed query for a conversation already left stays
    // silent.
    if (!self || generation != m_generation)
        co_return false;
    if (!order) {
        m_backend.showErrorToast(u"网络连接不畅，请稍后再试"_s);
        co_return false;
    }
    m_order = std::move(order);
    // A signed-in ID of 0 never counts as the buyer, even if the order's buyerId is 0 as well.
    m_isBuyer = m_backend.signedInUserId() != 0 && m_backend.signedInUserId() == m_order->buyerId;
    emit changed();
    co_return true;
}

QCoro::Task<void> ChatPageState::getConvTitle() {
    const quint64 generation = m_generation;
    QPointer<ChatPageState> self(this);
    auto task = m_backend.conversation(m_conversation.conversationID);
    const im::ImResult<im::ImConversation> result = co_await task;
    // An empty name is treated like a failure, and m_title keeps its value.
    if (!self || generation != m_generation || !result.ok() || result.data.showName.isEmpty())
        co_return;
    m_title = result.data.showName;
    emit changed();
}

QCoro::Task<void> ChatPageState::refreshJoinRequests() {
    const quint64 generation = m_generation;
    QPointer<ChatPageState> self(this);
    auto task = m_backend.groupApplications();
    const im::ImResult<QList<im::ImGroupApplication>> result = co_await task;
    if (!self || generation != m_generation || !result.ok())
        co_return;
    QList<im::ImGroupApplication> pending;
    for (const im::ImGroupApplication &application : result.data) {
        // The answer is not limited to one group, so it is filtered by group and by handleStatus
        // 0. The backend's order is kept.
        if (application.groupID == m_conversation.groupID && application.handleStatus == 0)
            pending.append(application);
    }
    m_joinRequests = std::move(pending);
    emit changed();
}

QCoro::Task<bool> ChatPageState::handleJoinRequest(QString fromUser, bool accept) {
    // Captures by reference, which holds across the await because `fromUser` is a by-value
    // parameter stored in the coroutine frame.
    const auto isFrom = [&fromUser](const im::ImGroupApplication &application) {
        return application.fromUser == fromUser;
    };
    // Refuses a second answer while the first is under way, and a user who has no pending request.
    // Neither case reaches the backend.
    if (m_answering.contains(fromUser) ||
        std::none_of(m_joinRequests.cbegin(), m_joinRequests.cend(), isFrom))
        co_return false;
    m_answering.insert(fromUser);
    const quint64 generation = m_generation;
    QPointer<ChatPageState> self(this);
    auto task = m_backend.handleGroupApplication(m_conversation.groupID, fromUser, accept);
    const im::ImResult<void> result = co_await task;
    // False here means that the page moved on, not that the service refused. m_answering is left
    // alone because open() has already cleared it.
    if (!self || generation != m_generation)
        co_return false;
    m_answering.remove(fromUser);
    if (!result.ok()) {
        m_backend.showErrorToast((accept ? u"同意入群申请失败："_s : u"拒绝入群申请失败："_s) + result.desc);
        // Someone else may have handled it meanwhile: the list is asked again.
        runFor(this, refreshJoinRequests());
        co_return false;
    }
    // Removes every pending request of this user, so the banner's count can drop by more than one.
    m_joinRequests.removeIf(isFrom);
    emit changed();
    co_return true;
}

VoteDetailState *ChatPageState::voteDetail(const PollMessage::Option &option) const {
    return new VoteDetailState(m_backend, option);
}

QCoro::Task<QList<im::ImConversation>> ChatPageState::forwardTargets() {
    auto task = m_backend.recentConversations();
    const im::ImResult<QList<im::ImConversation>> result = co_await task;
    QList<im::ImConversation> targets;
    for (const im::ImConversation &conversation : result.data) {
        // An entry with neither a group nor a user ID has no one to receive a message.
        if (!conversation.groupID.isEmpty() || !conversation.userID.isEmpty())
            targets.append(conversation);
    }
    co_return targets;
}

QCoro::Task<void> ChatPageState::leave(QString inputText) {
    // The backend outlives the page; the state may go while the draft is stored.
    ChatBackend &backend = m_backend;
    QPointer<ChatPageState> self(this);
    const QString conversationID = m_conversation.conversationID;
    // Unchanged text is not stored again, but the unread counter below is refreshed either way.
    if (!conversationID.isEmpty() && inputText != m_conversation.draftText) {
        auto draft = backend.setDraft(conversationID, inputText);
        co_await draft;
        if (self)
            m_conversation.draftText = inputText;
    }
    auto unread = backend.refreshUnreadCount();
    co_await unread;
}
