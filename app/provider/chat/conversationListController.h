#pragma once

#include "im/imTypes.h"
#include "provider/common/pagedListLoader.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace im {
class ImManager;
}

// The conversation list the chat screens share for the whole run: the logged-in user's
// conversations in the service's order (pinned first, then by latest activity), loaded a page at a
// time and kept current by the SDK's conversation events. It reloads whenever the SDK (re)logs in,
// so a reconnection or another user's sign-in never leaves a stale list, and empties itself when
// the session is taken away. Its rows are a PagedListLoader keyed by conversation ID: a model over
// list() hears each conversation that came, went, changed or moved.
class ConversationListController : public QObject {
    Q_OBJECT
public:
    // `sdk` must outlive the controller.
    explicit ConversationListController(im::ImManager &sdk, int pageSize = 100, QObject *parent = nullptr);

    const QList<im::ImConversation> &conversations() const { return m_list.rows(); }
    const PagedListLoader<im::ImConversation> &list() const { return m_list; }
    bool hasMore() const { return m_list.hasMore(); }
    bool isLoading() const { return !m_list.idle(); }

    // The first page again, replacing the list. False when the SDK refused (the list stays).
    QCoro::Task<bool> reload();
    // The next page, appended; does nothing while a load runs or when everything is loaded.
    QCoro::Task<bool> loadMore();

    // The row actions; the SDK's events bring the list up to date afterwards.
    QCoro::Task<im::ImResult<void>> clearHistory(QString conversationID);
    QCoro::Task<im::ImResult<void>> setPinned(QString conversationID, bool pinned);
    QCoro::Task<im::ImResult<void>> deleteConversation(QString conversationID);

signals:
    // After every change of the rows, for users that redraw the whole list.
    void changed();

private:
    QCoro::Task<std::optional<ListPage<im::ImConversation>>> fetchPage(QString cursor);

    im::ImManager &m_sdk;
    PagedListLoader<im::ImConversation> m_list;
};
