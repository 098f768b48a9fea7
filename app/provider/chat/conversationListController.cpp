/*
 * Connects the SDK's conversation manager to a paged list. Loads go through m_list, which calls
 * fetchPage() for its rows, while SDK events are merged into or removed from the same list by
 * conversation ID. The row signals of m_list are all forwarded as changed(). The row actions only
 * send a request and return its result; they do not touch the list.
 */
#include "provider/chat/conversationListController.h"

#include "im/imConversationManager.h"
#include "im/imManager.h"
#include "utils/taskUtils.h"

using namespace Qt::StringLiterals;

namespace {

// The service's order: pinned conversations first, then the most recently active.
bool listedBefore(const im::ImConversation &a, const im::ImConversation &b) {
    // A pinned conversation with orderKey 5 comes before an unpinned one with 900. Two that are
    // equal in both give false either way, as a sort order requires.
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    return a.orderKey > b.orderKey;
}

} // namespace

ConversationListController::ConversationListController(im::ImManager &sdk, int pageSize, QObject *parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_list(pageSize, [this](QString cursor) { return fetchPage(std::move(cursor)); }) {
    // Pages are asked for by the chat screens, not by scrolling: no spacing between loads.
    m_list.setLoadGuardMs(0);
    // The SDK hands out whole conversations, so every event's row counts as changed.
    m_list.setRowKey([](const im::ImConversation &conversation) { return conversation.conversationID; });
    m_list.setOrder(listedBefore);
    // Four kinds of row change end in one signal without details. Users that need the exact rows
    // listen to list() instead.
    connect(&m_list, &PagedList::rowsReset, this, &ConversationListController::changed);
    connect(&m_list, &PagedList::rowsInserted, this, &ConversationListController::changed);
    connect(&m_list, &PagedList::rowsRemoved, this, &ConversationListController::changed);
    connect(&m_list, &PagedList::rowsChanged, this, &ConversationListController::changed);

    im::ImConversationManager &conversations = sdk.conversationManager();
    // New and changed conversations take the same path, because an upsert by key covers both a
    // known and an unknown ID.
    const auto merge = [this](const QList<im::ImConversation> &updates) { m_list.upsert(updates); };
    connect(&conversations, &im::ImConversationManager::newConversation, this, merge);
    connect(&conversations, &im::ImConversationManager::conversationChanged, this, merge);
    connect(&conversations, &im::ImConversationManager::conversationDeleted, this,
            [this](const QStringList &conversationIDs) { m_list.remove(conversationIDs); });
    // The result is ignored, since changed() already tells listeners about new rows.
    connect(&sdk, &im::ImManager::connectSuccess, this, [this] { onFinished(reload(), this, [](bool) {}); });
    // Both ways of losing the session empty the list without asking for a new one; the next
    // connectSuccess fills it again.
    connect(&sdk, &im::ImManager::kickedOffline, this, [this] { m_list.reset(); });
    connect(&sdk, &im::ImManager::userSigExpired, this, [this] { m_list.reset(); });
}

QCoro::Task<bool> ConversationListController::reload() {
    // The returned task comes straight from m_list, which calls back into fetchPage() for the
    // rows.
    return m_list.reload();
}

QCoro::Task<bool> ConversationListController::loadMore() {
    return m_list.loadNextPage();
}

QCoro::Task<std::optional<ListPage<im::ImConversation>>>
ConversationListController::fetchPage(QString cursor) {
    // The service starts its list at sequence "0".
    auto request = m_sdk.conversationManager().getConversationList(cursor.isEmpty() ? u"0"_s : cursor,
                                                                   m_list.pageSize());
    const im::ImResult<im::ImConversationResult> page = co_await request;
    // An empty optional marks a failed load, as distinct from a page that has no rows. From here
    // on only locals are used, not the controller.
    if (!page.ok())
        co_return std::nullopt;
    // nextSeq is the cursor handed back for the following page, and the negated isFinished says
    // whether there is one.
    co_return ListPage<im::ImConversation>{page.data.conversationList, page.data.nextSeq,
                                           !page.data.isFinished};
}

QCoro::Task<im::ImResult<void>> ConversationListController::clearHistory(QString conversationID) {
    auto clearing = m_sdk.conversationManager().clearHistoryMessage(conversationID);
    // The outcome goes to the caller unchanged, so showing an error is the caller's task.
    co_return co_await clearing;
}

QCoro::Task<im::ImResult<void>> ConversationListController::setPinned(QString conversationID, bool pinned) {
    // Sets the state asked for and does not toggle; the caller works out the opposite value.
    auto pinning = m_sdk.conversationManager().pinConversation(conversationID, pinned);
    co_return co_await pinning;
}

QCoro::Task<im::ImResult<void>> ConversationListController::deleteConversation(QString conversationID) {
    // The row stays in m_list until conversationDeleted names its ID.
    auto deleting = m_sdk.conversationManager().deleteConversation(conversationID);
    co_return co_await deleting;
}
