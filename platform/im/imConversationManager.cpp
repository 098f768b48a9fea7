/*
 * Sends conversation requests to the chat service through ImManager::call and turns the JSON
 * replies into typed results. A failed request throws nothing: code and desc are copied from the
 * reply and data holds what a missing payload parses to, so callers check code first. Operations
 * whose reply data is not needed share simple(). The signals of this class are emitted by
 * ImManager as login replies, events and new totals come in.
 */
#include "imConversationManager.h"

#include "imManager.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace im {

// Callers pass a temporary as `op` and return the task at once, so `op` must not be read after the
// first suspension. QCoro tasks start eagerly, so it reaches call() before that.
QCoro::Task<ImResult<void>> ImConversationManager::simple(const QString &op, QJsonObject params) {
    auto task = m_core.call(op, std::move(params));
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<ImConversationResult>> ImConversationManager::getConversationList(const QString &nextSeq,
                                                                                       int count) {
    auto task = m_core.call(u"getConversationList"_s, {{u"nextSeq"_s, nextSeq}, {u"count"_s, count}});
    const ImReply reply = co_await task;
    ImResult<ImConversationResult> result{reply.code, reply.desc, {}};
    const QJsonObject data = reply.data.toObject();
    for (const QJsonValue &value : data.value(u"conversationList"_s).toArray())
        result.data.conversationList.append(ImConversation::fromJson(value.toObject(), m_core.loginUser()));
    result.data.nextSeq = data.value(u"nextSeq"_s).toString();
    // A missing flag reads as the last page, so a loop that pages until isFinished also ends after
    // a failed request.
    result.data.isFinished = data.value(u"isFinished"_s).toBool(true);
    co_return result;
}

QCoro::Task<ImResult<ImConversation>> ImConversationManager::getConversation(const QString &conversationID) {
    auto task = m_core.call(u"getConversation"_s, {{u"conversationID"_s, conversationID}});
    const ImReply reply = co_await task;
    co_return ImResult<ImConversation>{reply.code, reply.desc,
                                       ImConversation::fromJson(reply.data.toObject(), m_core.loginUser())};
}

QCoro::Task<ImResult<int>> ImConversationManager::getTotalUnreadMessageCount() {
    auto task = m_core.call(u"getTotalUnreadMessageCount"_s);
    const ImReply reply = co_await task;
    // A failed reply without a number reads as 0; storing that would wipe the shared total and
    // announce the change.
    if (reply.code == ImCode::ok)
        m_core.setTotalUnread(reply.data.toInt());
    co_return ImResult<int>{reply.code, reply.desc, reply.data.toInt()};
}

QCoro::Task<ImResult<void>>
ImConversationManager::cleanConversationUnreadMessages(const QString &conversationID) {
    return simple(u"markConversationRead"_s, {{u"conversationID"_s, conversationID}});
}

QCoro::Task<ImResult<void>> ImConversationManager::setConversationDraft(const QString &conversationID,
                                                                        const QString &draftText) {
    return simple(u"setConversationDraft"_s,
                  {{u"conversationID"_s, conversationID}, {u"draftText"_s, draftText}});
}

QCoro::Task<ImResult<void>> ImConversationManager::pinConversation(const QString &conversationID,
                                                                   bool isPinned) {
    return simple(u"pinConversation"_s, {{u"conversationID"_s, conversationID}, {u"isPinned"_s, isPinned}});
}

QCoro::Task<ImResult<void>> ImConversationManager::clearHistoryMessage(const QString &conversationID) {
    return simple(u"clearHistoryMessage"_s, {{u"conversationID"_s, conversationID}});
}

QCoro::Task<ImResult<void>> ImConversationManager::deleteConversation(const QString &conversationID) {
    return simple(u"deleteConversation"_s, {{u"conversationID"_s, conversationID}});
}

} // namespace im
