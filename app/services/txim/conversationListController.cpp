/*
 * Keeps a sorted, paged list of conversations in step with the messaging SDK. Pages fetched by
 * loadPage() and the SDK's change events both go through merge(), which keeps one row per
 * conversation ID and announces the result with changed(). A generation counter, raised by
 * reload() and clear(), makes a page requested earlier drop its result when it arrives. The calls
 * that alter a conversation only forward to the SDK; the rows follow through its signals.
 */
#include "services/txim/conversationListController.h"

#include "im/imConversationManager.h"
#include "im/imManager.h"
#include "utils/taskUtils.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The service's order: pinned conversations first, then the most recently active.
bool listedBefore(const im::ImConversation &a, const im::ImConversation &b) {
    if (a.isPinned != b.isPinned)
        return a.isPinned;
    return a.orderKey > b.orderKey;
}

} // namespace

ConversationListController::ConversationListController(im::ImManager &sdk, int pageSize, QObject *parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_pageSize(pageSize) {
    im::ImConversationManager &conversations = sdk.conversationManager();
    connect(&conversations, &im::ImConversationManager::newConversation, this,
            &ConversationListController::merge);
    connect(&conversations, &im::ImConversationManager::conversationChanged, this,
            &ConversationListController::merge);
    connect(&conversations, &im::ImConversationManager::conversationDeleted, this,
            &ConversationListController::remove);
    // Each connection reloads from the first page. The result is ignored: a failed reload leaves
    // the present rows in place.
    connect(&sdk, &im::ImManager::connectSuccess, this, [this] { onFinished(reload(), this, [](bool) {}); });
    connect(&sdk, &im::ImManager::kickedOffline, this, &ConversationListController::clear);
    connect(&sdk, &im::ImManager::userSigExpired, this, &ConversationListController::clear);
}

QCoro::Task<bool> ConversationListController::reload() {
    // Raised before loadPage() copies it, so requests already running become stale. The loading
    // flag is released here because a stale request no longer resets it.
    ++m_generation;
    m_loading = false;
    return loadPage(u"0"_s, true);
}

QCoro::Task<bool> ConversationListController::loadMore() {
    // One page at a time: a second call during a load would ask for the same m_nextSeq again.
    if (m_loading || !m_hasMore)
        co_return false;
    auto loading = loadPage(m_nextSeq, false);
    co_return co_await loading;
}

QCoro::Task<bool> ConversationListController::loadPage(QString seq, bool replace) {
    const QPointer<ConversationListController> self(this);
    const quint64 generation = m_generation;
    m_loading = true;
    auto request = m_sdk.conversationManager().getConversationList(seq, m_pageSize);
    const im::ImResult<im::ImConversationResult> page = co_await request;
    // The controller may be gone after the wait, so self is tested before any member is read. For
    // example, a page requested at generation 4 that returns after a reload finds 5 and leaves
    // without touching m_loading, which now belongs to the newer request.
    if (!self || generation != m_generation)
        co_return false;
    m_loading = false;
    if (!page.ok())
        co_return false;
    // Old rows go only once the new page has arrived successfully, so the list doesn't empty while
    // waiting.
    if (replace)
        m_conversations.clear();
    m_nextSeq = page.data.nextSeq;
    m_hasMore = !page.data.isFinished;
    // Events that arrived while the page was on its way may already hold some of its rows.
    merge(page.data.conversationList);
    co_return true;
}

void ConversationListController::merge(const QList<im::ImConversation> &updates) {
    for (const im::ImConversation &update : updates) {
        const auto same = std::find_if(m_conversations.begin(), m_conversations.end(),
                                       [&update](const im::ImConversation &known) {
                                           return known.conversationID == update.conversationID;
                                       });
        // A known conversation is overwritten whole, so its pin state and order key may change;
        // the sort below then moves it.
        if (same != m_conversations.end())
            *same = update;
        else
            m_conversations.append(update);
    }
    // Stable, so rows with equal pin state and order key keep their relative places between
    // updates.
    std::stable_sort(m_conversations.begin(), m_conversations.end(), listedBefore);
    emit changed();
}

void ConversationListController::remove(const QStringList &conversationIDs) {
    const qsizetype removed = m_conversations.removeIf([&conversationIDs](const im::ImConversation &known) {
        return conversationIDs.contains(known.conversationID);
    });
    if (removed > 0)
        emit changed();
}

// Returns to the starting position, sequence "0" with more to fetch, so that loadMore() works
// again from the first page. Raising the generation keeps a late page from refilling the emptied
// list.
void ConversationListController::clear() {
    ++m_generation;
    m_loading = false;
    m_conversations.clear();
    m_nextSeq = u"0"_s;
    m_hasMore = true;
    emit changed();
}

QCoro::Task<im::ImResult<void>> ConversationListController::clearHistory(QString conversationID) {
    auto clearing = m_sdk.conversationManager().clearHistoryMessage(conversationID);
    co_return co_await clearing;
}

QCoro::Task<im::ImResult<void>> ConversationListController::setPinned(QString conversationID, bool pinned) {
    auto pinning = m_sdk.conversationManager().pinConversation(conversationID, pinned);
    co_return co_await pinning;
}

// Success doesn't remove the row here; that happens when conversationDeleted reaches remove().
QCoro::Task<im::ImResult<void>> ConversationListController::deleteConversation(QString conversationID) {
    auto deleting = m_sdk.conversationManager().deleteConversation(conversationID);
    co_return co_await deleting;
}
