#pragma once

#include <QWidget>

#include <functional>

class ChatPage;
class ConversationListState;
class NetworkImageCache;
class QLabel;
class QListView;
namespace chatkit {
class SwipeActions;
}

// "/conversationListPage": the conversation list (300 pixels) and, beside it, the chat of the
// conversation last tapped. Rows are painted; right-clicking a row opens its menu.
class ConversationListPage : public QWidget {
    Q_OBJECT
public:
    // Takes `state`; `chat` is the page shown beside the list (taken as well).
    ConversationListPage(ConversationListState *state, ChatPage *chat, NetworkImageCache &images,
                         QWidget *parent = nullptr);
    ~ConversationListPage() override;

    QListView *list() const { return m_list; }
    ChatPage *chat() const { return m_chat; }
    ConversationListState &state() const { return *m_state; }
    // The row menu for `row`, opened at `globalPos` clamped to the window.
    void openRowMenu(int row, QPoint globalPos);
    // The swipe actions of the rows: "清除聊天", "置顶"/"取消置顶", "删除".
    chatkit::SwipeActions *swipe() const { return m_swipe; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshEmpty();

    std::unique_ptr<ConversationListState> m_state;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    ChatPage *m_chat = nullptr;
    QWidget *m_nothingChosen = nullptr;
    chatkit::SwipeActions *m_swipe = nullptr;
};
