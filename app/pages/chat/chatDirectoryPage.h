#pragma once

#include <QWidget>

#include <memory>

class ChatDirectoryState;
class NetworkImageCache;
class QLabel;
class QListView;

// "/contactListPage" and "/chatGroupListPage": the painted list of a ChatDirectoryState, with the
// header "群聊" above the groups and the empty text below the top entries.
class ChatDirectoryPage : public QWidget {
    Q_OBJECT
public:
    // Takes `state` and loads it.
    ChatDirectoryPage(ChatDirectoryState *state, bool groups, NetworkImageCache &images,
                      QWidget *parent = nullptr);
    ~ChatDirectoryPage() override;

    QListView *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }
    ChatDirectoryState &state() const { return *m_state; }

private:
    void refreshEmpty();

    std::unique_ptr<ChatDirectoryState> m_state;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
};
