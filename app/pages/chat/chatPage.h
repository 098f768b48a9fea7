#pragma once

#include "im/imTypes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ChatBubblePainters;
class ChatPageState;
class NetworkImageCache;
class QLabel;
class QPushButton;
class QToolButton;
namespace chatkit {
class ChatInputField;
class MessageDelegate;
class JoinRequestList;
class MessageListView;
} // namespace chatkit

// One conversation: the title bar (back, title, the order button of an order group), the
// join-request banner of a group, the painted history and the input field. A thin widget over
// ChatPageState; what it decides lives there and in MessageHistory.
class ChatPage : public QWidget {
    Q_OBJECT
public:
    // Takes `state`. `goBack` leaves the page (the route's back); empty for the page beside the
    // conversation list, which has no back arrow.
    ChatPage(ChatPageState *state, NetworkImageCache &images, std::function<void()> goBack,
             QWidget *parent = nullptr);
    ~ChatPage() override;

    ChatPageState &state() const { return *m_state; }
    void setConversation(const im::ImConversation &conversation);
    chatkit::MessageListView *historyView() const { return m_view; }
    chatkit::ChatInputField *input() const { return m_input; }
    QToolButton *orderButton() const { return m_orderButton; }
    QPushButton *joinBanner() const { return m_banner; }
    QLabel *titleLabel() const { return m_title; }
    // The pop-up "进群申请列表" the banner opens; null while it is closed.
    chatkit::JoinRequestList *joinRequestList() const { return m_joinRequests; }

    // Leaving: the draft is stored and the unread counter refreshed, then `goBack`.
    void leave();
    // "确定" resends, "取消" leaves the message as it is.
    void askResend(const QString &msgID);
    // The message menu at `globalPos`.
    void openMessageMenu(const QString &msgID, QPoint globalPos);
    // What a click on a message's element opens: a picture large, the save dialog of a file, the
    // map page of a place.
    void openElement(const QString &msgID);
    // Dropped files: asked once ("发送"), then sent one message each.
    void sendDroppedFiles(const QStringList &paths);
    // The picture viewer opened last, while it is open.
    QWidget *pictureViewer() const;
    QWidget *dropOverlay() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildHistory();
    void refreshBars();
    void send(const QString &text);
    void react(const QString &msgID, QPoint globalPos);
    void reply(const QString &msgID);
    void forward(const QString &msgID);
    void activateLink(const QString &msgID, const QString &link);
    void askMention();
    void openJoinRequests();
    // The voters page of a poll's `option`.
    void openVoters(const QString &msgID, int option);
    void refreshJoinRequests();

    std::unique_ptr<ChatPageState> m_state;
    NetworkImageCache &m_images;
    std::function<void()> m_goBack;
    QLabel *m_title = nullptr;
    QLabel *m_typing = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_orderButton = nullptr;
    QPushButton *m_banner = nullptr;
    QWidget *m_historyHost = nullptr;
    chatkit::MessageListView *m_view = nullptr;
    std::unique_ptr<chatkit::MessageDelegate> m_delegate;
    std::unique_ptr<ChatBubblePainters> m_painters;
    chatkit::ChatInputField *m_input = nullptr;
    QString m_replyTo;
    QLabel *m_replyBar = nullptr;
    QLabel *m_dropOverlay = nullptr;
    QPointer<QWidget> m_viewer;
    chatkit::JoinRequestList *m_joinRequests = nullptr; // while the pop-up is open
};
