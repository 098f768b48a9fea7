/*
 * Shows one conversation and turns what the user does there into calls on the page state and its
 * message history. When the state reports a change, the page rebuilds the painters, delegate and
 * view if the history object is a different one, and then refreshes the title, banner and join
 * requests. The history can be null or replaced while a dialog is open, so handlers look it up
 * when they need it or tie their work to the one they began with. Typed text is handed to the
 * state as a draft before another conversation opens and when the page goes away. The painters,
 * delegate and view depend on each other and are torn down in the reverse order.
 */
#include "pages/chat/chatPage.h"

#include "chatkit/widgets/chatInputField.h"
#include "chatkit/widgets/emojiGrid.h"
#include "chatkit/widgets/facePanel.h"
#include "chatkit/widgets/imageBubblePainter.h"
#include "chatkit/widgets/joinRequestList.h"
#include "chatkit/widgets/mentionPanel.h"
#include "chatkit/widgets/messageDelegate.h"
#include "chatkit/widgets/messageListView.h"
#include "controls/dialogs/confirmDialog.h"
#include "controls/icons/icons.h"
#include "controls/itemLongPress.h"
#include "controls/pictureViewerDialog.h"
#include "controls/theme.h"
#include "imagecache/networkImageCache.h"
#include "models/txim/messageReplyData.h"
#include "pages/chat/chatBubblePainters.h"
#include "pages/chat/tximVoteDetail.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/chatResources.h"
#include "provider/chat/customMessageKinds.h"
#include "provider/chat/messageHistory.h"
#include "provider/chat/voteDetailState.h"
#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

chatkit::ChatKitStyle kitStyle() {
    chatkit::ChatKitStyle style;
    style.font = Theme::font(10);
    return style;
}

// Web addresses in a mixed drag are left out, so a file dragged with a web link gives one path. An
// empty result, also given for null data, tells the drag handlers that the drag is not theirs.
QStringList localFilesOf(const QMimeData *data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

// The switch has no default, so compilers that check enum switches can point out a new KitIcon;
// the return after it covers values outside the listed ones.
Icon iconFor(chatkit::KitIcon icon) {
    switch (icon) {
    case chatkit::KitIcon::React:
        return Icon::Smile;
    case chatkit::KitIcon::Reply:
        return Icon::Reply;
    case chatkit::KitIcon::Forward:
        return Icon::Send;
    case chatkit::KitIcon::More:
        return Icon::Ellipsis;
    case chatkit::KitIcon::SendFailed:
        return Icon::TriangleAlert;
    }
    return Icon::Ellipsis;
}

} // namespace

// Lays out the fixed parts and connects them once. The message view is not made here: it comes
// from rebuildHistory() when the state first reports a change with a history. An empty goBack is
// allowed and hides the back arrow.
ChatPage::ChatPage(ChatPageState *state, NetworkImageCache &images, std::function<void()> goBack,
                   QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_images(images)
    , m_goBack(std::move(goBack)) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"ChatPage { background: #202020; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    m_back = new QToolButton(bar);
    m_back->setIcon(Icons::icon(Icon::ArrowLeft, Qt::white));
    m_back->setAutoRaise(true);
    m_back->setToolTip(u"返回"_s);
    m_back->setVisible(bool(m_goBack));
    // The title (a group's name) and the quoted text come from other people: shown as typed.
    m_title = new QLabel(bar);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(12, QFont::Medium));
    m_title->setStyleSheet(u"color: white;"_s);
    m_typing = new QLabel(bar);
    m_typing->setStyleSheet(u"color: #999999;"_s);
    m_orderButton = new QToolButton(bar);
    m_orderButton->setIcon(Icons::icon(Icon::ClipboardList, Qt::white));
    m_orderButton->setAutoRaise(true);
    m_orderButton->setToolTip(u"查看订单"_s);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_title);
    barLayout->addWidget(m_typing);
    barLayout->addStretch();
    barLayout->addWidget(m_orderButton);
    layout->addWidget(bar);

    m_banner = new QPushButton(this);
    m_banner->setFixedHeight(36);
    m_banner->setFlat(true);
    m_banner->setCursor(Qt::PointingHandCursor);
    m_banner->setStyleSheet(
        u"QPushButton { background: #f6eabc; color: #333333; border: none; text-align: left;"
        " padding-left: 16px; }"_s);
    layout->addWidget(m_banner);

    // This host keeps the place of the message view in the layout, so the view can be deleted and
    // made anew without moving the bars around it.
    m_historyHost = new QWidget(this);
    auto *hostLayout = new QVBoxLayout(m_historyHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_historyHost, 1);

    m_replyBar = new QWidget(this);
    m_replyBar->setAttribute(Qt::WA_StyledBackground);
    m_replyBar->setStyleSheet(u"background: #2a2a2a;"_s);
    auto *replyLayout = new QHBoxLayout(m_replyBar);
    replyLayout->setContentsMargins(12, 4, 8, 4);
    m_replyText = new QLabel(m_replyBar);
    m_replyText->setTextFormat(Qt::PlainText);
    m_replyText->setStyleSheet(u"color: #cccccc;"_s);
    m_replyCancel = new QToolButton(m_replyBar);
    m_replyCancel->setIcon(Icons::icon(Icon::X, QColor(0xFFBBBBBB)));
    m_replyCancel->setAutoRaise(true);
    m_replyCancel->setToolTip(u"取消回复"_s);
    replyLayout->addWidget(m_replyText, 1);
    replyLayout->addWidget(m_replyCancel);
    m_replyBar->hide();
    layout->addWidget(m_replyBar);
    // The bar is not hidden here. The history drops its target, and showReplyTarget(), connected
    // to replyTargetChanged, updates the bar.
    connect(m_replyCancel, &QToolButton::clicked, this, [this] {
        if (MessageHistory *history = m_state->history())
            history->clearReplyTarget();
    });

    m_input = new chatkit::ChatInputField(this);
    m_input->setFixedHeight(150);
    m_input->setStyleSheet(u"QPlainTextEdit { background: #2a2a2a; color: #eeeeee; }"_s);
    m_input->emojiButton()->setIcon(Icons::icon(Icon::Smile, QColor(0xFFBBBBBB)));
    m_input->mentionButton()->setIcon(Icons::icon(Icon::AtSign, QColor(0xFFBBBBBB)));
    layout->addWidget(m_input);

    connect(m_back, &QToolButton::clicked, this, [this] {
        // The back arrow only pops the route.
        if (m_goBack)
            m_goBack();
    });
    connect(m_orderButton, &QToolButton::clicked, this, [this] { m_state->openOrder(); });
    connect(m_banner, &QPushButton::clicked, this, &ChatPage::openJoinRequests);
    connect(m_input, &chatkit::ChatInputField::sendRequested, this, &ChatPage::send);
    connect(m_input, &chatkit::ChatInputField::emojiRequested, this, &ChatPage::openFacePanel);
    // The panel belongs to no layout and floats over the page, so each place that shows it or
    // changes its height has to move it by hand.
    m_mentionPanel = new chatkit::MentionPanel(this);
    m_mentionPanel->setFixedWidth(240);
    connect(m_input, &chatkit::ChatInputField::mentionRequested, this, &ChatPage::askMention);
    connect(m_input, &chatkit::ChatInputField::mentionQueryChanged, this, [this](const QString &query) {
        // The query goes in before the move because the filtered height decides the position. With
        // the field's top at 500, a panel 180 high goes to 320; one taller than 500 is held at 0
        // so its top stays on the page.
        m_mentionPanel->setQuery(query);
        // The panel grows and shrinks with what matches; its bottom stays on the field.
        const QPoint above = m_input->mapTo(this, QPoint(12, 0));
        m_mentionPanel->move(above.x(), std::max(0, above.y() - m_mentionPanel->height()));
    });
    connect(m_input, &chatkit::ChatInputField::mentionEnded, m_mentionPanel, &QWidget::hide);
    // The keys reach the panel through the input field, which keeps the typing going. Up moves the
    // mark by -1 and Down by 1; any other key the field relays picks the marked member.
    connect(m_input, &chatkit::ChatInputField::mentionKeyPressed, this, [this](int key) {
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            m_mentionPanel->moveMark(key == Qt::Key_Up ? -1 : 1);
        else
            m_mentionPanel->pickMarked();
    });
    connect(m_mentionPanel, &chatkit::MentionPanel::picked, m_input, &chatkit::ChatInputField::insertMention);
    // The address of the history decides whether to rebuild. As long as it is the same object the
    // view stays, so a new typing text or banner does not disturb what is being read.
    connect(m_state.get(), &ChatPageState::changed, this, [this] {
        if (!m_view || m_painters == nullptr || &m_painters->history() != m_state->history())
            rebuildHistory();
        refreshBars();
        refreshJoinRequests();
    });
    // Files dragged over the page are sent to the conversation when dropped.
    setAcceptDrops(true);
    m_dropOverlay = new QLabel(u"松开鼠标，发送文件"_s, this);
    m_dropOverlay->setAlignment(Qt::AlignCenter);
    m_dropOverlay->setFont(Theme::font(14, QFont::Medium));
    m_dropOverlay->setStyleSheet(
        u"QLabel { background: rgba(20, 20, 20, 210); color: white; border: 2px dashed #7E91FA; }"_s);
    m_dropOverlay->hide();
    // The input field would take dropped files as text; they are sent instead.
    m_input->editor()->viewport()->installEventFilter(this);
    connect(m_state.get(), &ChatPageState::draftRestored, m_input, &chatkit::ChatInputField::setText);
    // Pictures arrive some time after they were asked for. The repaint makes the delegate ask the
    // cache again, and the join request list, if open, is told to do the same for its avatars.
    connect(&m_images, &NetworkImageCache::imageReady, this, [this] {
        if (m_view)
            m_view->viewport()->update();
        if (m_joinRequests)
            m_joinRequests->refreshAvatars();
    });
    // The bars need a first state of their own, since nothing has been reported through changed
    // yet.
    refreshBars();
}

ChatPage::~ChatPage() {
    // A page closed any other way keeps what was typed as the draft too; the store runs on.
    if (m_state->history())
        runFor(this, m_state->leave(m_input->text()));
}

// Order matters here: the old text is handed over as a draft while the state still points to the
// old conversation, then the field is emptied, and after that the new conversation opens.
void ChatPage::setConversation(const im::ImConversation &conversation) {
    // Choosing the conversation that is already open does nothing, so half-typed text stays.
    // Without a history the same id is still opened.
    if (m_state->history() && conversation.conversationID == m_state->conversation().conversationID)
        return;
    // What was typed for the conversation left becomes its draft.
    if (m_state->history())
        runFor(this, m_state->leave(m_input->text()));
    // Emptied before open(), because the state may put the new conversation's draft into the field
    // through draftRestored; emptying it later would wipe that draft.
    m_input->setText(QString());
    m_replyBar->hide();
    m_state->open(conversation);
    // The focus and the scroll wait 50 ms, and the view is looked up when the timer fires, since
    // it may have been rebuilt or may not exist by then.
    Clock::instance().singleShot(50, this, [this] {
        m_input->focusInput();
        if (m_view)
            m_view->scrollToNewest();
    });
}

// The cast passes a null pointer through, so callers get null when no panel is held.
chatkit::FacePanel *ChatPage::facePanel() const {
    return qobject_cast<chatkit::FacePanel *>(m_facePanel.data());
}

void ChatPage::openFacePanel(QPoint globalBottomLeft) {
    if (!m_state->history() || !m_painters)
        return;
    const FaceImages &faces = m_painters->faces();
    const qreal ratio = devicePixelRatioF();
    auto *panel = new chatkit::FacePanel(
        chatkit::EmojiGrid::panelEmoji(), m_state->stickerPackages(),
        [&faces, ratio](const QString &sticker, QSize size) { return faces.image(sticker, size, ratio); },
        this);
    connect(panel, &chatkit::FacePanel::emojiPicked, m_input, &chatkit::ChatInputField::insertText);
    // An emoji is added to the text being typed, while a sticker is sent at once as a message of
    // its own. The history is looked up at the click rather than captured when the panel opens.
    connect(panel, &chatkit::FacePanel::stickerPicked, this, [this](int index, const QString &name) {
        if (MessageHistory *history = m_state->history()) {
            m_view->scrollToNewest();
            runFor(history, history->sendFace(index, name));
        }
    });
    // Kept so that rebuildHistory() can close the panel before the painters it draws with are
    // reset.
    m_facePanel = panel;
    panel->popUpAt(globalBottomLeft);
}

// Replaces everything that is tied to one history. With no history it stops after the teardown and
// leaves the message area empty, so the other methods must check m_view and m_painters.
void ChatPage::rebuildHistory() {
    MessageHistory *history = m_state->history();
    // The face panel draws through the painters going now and sends to the conversation left.
    if (m_facePanel)
        m_facePanel->close();
    // The view goes first because it holds a reference to the delegate, and the delegate goes
    // before the painters because its callbacks hold a plain pointer to them. Another order would
    // leave one of them pointing at a destroyed object.
    delete m_view;
    m_view = nullptr;
    m_delegate.reset();
    m_painters.reset();
    if (!history)
        return;
    m_painters = std::make_unique<ChatBubblePainters>(*history, m_images);
    // The plain pointer is for the callbacks below. It stays valid for them because m_painters is
    // reset after the delegate that holds them.
    ChatBubblePainters *painters = m_painters.get();
    chatkit::MessageDelegate::Decorations decorations;
    // An empty pixmap means that there is no address or that the picture is still loading; the
    // imageReady repaint asks again. The size is in logical pixels, and the screen's ratio goes
    // along separately to keep the avatar sharp.
    decorations.avatar = [this](const im::ImMessage &message, int size) {
        if (message.faceUrl.isEmpty())
            return QPixmap();
        const qreal ratio = devicePixelRatioF();
        const QImage image =
            m_images.imageOrRequest({QUrl(message.faceUrl), QSize(size, size), ImageFit::Crop, false, ratio});
        return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    };
    decorations.statusText = [history](const im::ImMessage &message) { return history->readStatus(message); };
    // Names appear over other people's messages in a group; in a one-to-one chat, and on the
    // user's own messages, they would tell nothing new.
    decorations.showsName = [history](const im::ImMessage &message) {
        return history->isGroup() && !message.isSelf;
    };
    decorations.progress = [history](const im::ImMessage &message) {
        return history->uploadProgress(message.msgID);
    };
    decorations.preview = [history](const im::ImMessage &message) {
        return history->previewOf(message.msgID);
    };
    // The message menu applies the same test. Change both together, or a message could be
    // forwarded from one place and not from the other.
    decorations.forwardable = [painters](const im::ImMessage &message) {
        return MessageHistory::isForwardable(message) && !painters->isVote(message);
    };
    decorations.icon = [](QPainter &painter, const QRectF &box, chatkit::KitIcon icon, const QColor &colour) {
        Icons::paint(painter, box, iconFor(icon), colour);
    };
    m_delegate = std::make_unique<chatkit::MessageDelegate>(
        kitStyle(),
        [painters](const im::ImMessage &message) -> const chatkit::BubblePainter & {
            return painters->painterFor(message);
        },
        std::move(decorations));
    // The view keeps using this delegate, so m_delegate has to live until the view is deleted.
    m_view = new chatkit::MessageListView(history->model(), *m_delegate, m_historyHost);
    m_historyHost->layout()->addWidget(m_view);
    // The edge can be reached again while a page of older messages is still on its way, so a load
    // starts only if more exist and none is running.
    connect(m_view, &chatkit::MessageListView::oldestEdgeReached, history, [history] {
        if (history->hasOlder() && !history->isLoading())
            runFor(history, history->loadOlder());
    });
    connect(m_view, &chatkit::MessageListView::sendFailedClicked, this, &ChatPage::askResend);
    connect(m_view, &chatkit::MessageListView::elementActivated, this, &ChatPage::openElement);
    connect(history, &MessageHistory::uploadProgressChanged, m_view->viewport(),
            qOverload<>(&QWidget::update));
    connect(m_view, &chatkit::MessageListView::linkActivated, this, &ChatPage::activateLink);
    connect(m_view, &chatkit::MessageListView::reactionClicked, history,
            [history](const QString &msgID, const QString &reaction) {
                runFor(history, history->toggleReaction(msgID, reaction));
            });
    // React, reply and forward have their own parts in the row; any other part opens the full menu
    // at the click.
    connect(m_view, &chatkit::MessageListView::actionRequested, this,
            [this](const QString &msgID, chatkit::MessageDelegate::Part part, QPoint at) {
                switch (part) {
                case chatkit::MessageDelegate::Part::React:
                    react(msgID, at);
                    break;
                case chatkit::MessageDelegate::Part::Reply:
                    reply(msgID);
                    break;
                case chatkit::MessageDelegate::Part::Forward:
                    forward(msgID);
                    break;
                default:
                    openMessageMenu(msgID, at);
                    break;
                }
            });
    connect(history, &MessageHistory::memberNamesChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(history, &MessageHistory::replyTargetChanged, this, &ChatPage::showReplyTarget);
    // A long press on another member's avatar mentions them.
    auto *longPress = new ItemLongPress(m_view, avatarLongPressMs);
    // The press can land anywhere in the row, so the delegate's hit test, given the row's
    // rectangle and the point, decides whether it was on the avatar. The user's own avatar and
    // one-to-one chats are passed over.
    connect(
        longPress, &ItemLongPress::longPressed, this, [this, history](const QModelIndex &index, QPoint at) {
            const chatkit::MessageDelegate::Hit hit =
                m_delegate->hitTest(m_view->visualRect(index), index, at);
            const im::ImMessage &message = history->model().message(index.row());
            if (hit.part == chatkit::MessageDelegate::Part::Avatar && history->isGroup() && !message.isSelf)
                m_input->insertMention(message.sender, history->senderName(message));
        });
    m_view->show();
}

// Reads everything afresh from the state, so it can run after any change. The conversation's own
// name stands in when the state has no title, and mentions are switched on for groups alone.
void ChatPage::refreshBars() {
    const im::ImConversation &conversation = m_state->conversation();
    m_input->setMentionsEnabled(m_state->history() && m_state->history()->isGroup());
    QString title = m_state->conversationTitle();
    if (title.isEmpty())
        title = conversation.showName;
    m_title->setText(title);
    m_typing->setText(m_state->typingText().value_or(QString()));
    m_orderButton->setVisible(m_state->showsOrderButton());
    const QString banner = m_state->joinRequestBanner();
    m_banner->setVisible(!banner.isEmpty());
    // The text is set even without a banner; the lone suffix is then not seen because the button
    // is hidden.
    m_banner->setText(banner + u"  去处理"_s);
}

void ChatPage::send(const QString &text) {
    MessageHistory *history = m_state->history();
    if (!history)
        return;
    // The mentioned ids are read while the field still holds the text they belong to; the next
    // line empties it.
    const QStringList mentioned = m_input->mentionedUserIDs();
    m_input->setText(QString());
    m_view->scrollToNewest();
    runFor(history, history->sendText(text, mentioned));
}

// A dialog closed without an answer gives no value, which counts as a refusal. The history is
// looked up once the answer is there, since the question can stay open for a while.
void ChatPage::askResend(const QString &msgID) {
    auto *dialog = new ConfirmDialog(this, u"您确定要重发这条消息么？"_s, u"取消"_s, u"确定"_s);
    dialog->cancelButton()->setStyleSheet(u"color: #E5484D;"_s);
    runFor(this, OverlayDialog::run(dialog), [this, msgID](std::optional<bool> answer) {
        MessageHistory *history = m_state->history();
        if (answer.value_or(false) && history)
            runFor(history, history->resend(msgID));
    });
}

// Offers what the message allows: copying needs text from its painter, forwarding excludes polls,
// and revoking needs a sent message of the user's own that is recent enough. Replying and reacting
// are offered for every message found.
void ChatPage::openMessageMenu(const QString &msgID, QPoint globalPos) {
    MessageHistory *history = m_state->history();
    if (!history || !m_painters)
        return;
    const int row = history->model().rowOf(msgID);
    if (row < 0)
        return;
    // A copy rather than a reference, because exec() below runs its own event loop and the model
    // can change while the menu is open.
    const im::ImMessage message = history->model().message(row);
    QMenu menu(this);
    const QString copy = m_painters->painterFor(message).copyText(message);
    if (!copy.isEmpty())
        menu.addAction(Icons::icon(Icon::Copy, Qt::black), u"复制"_s, this,
                       [copy] { QApplication::clipboard()->setText(copy); });
    menu.addAction(Icons::icon(Icon::Reply, Qt::black), u"回复"_s, this, [this, msgID] { reply(msgID); });
    if (MessageHistory::isForwardable(message) && !m_painters->isVote(message))
        menu.addAction(Icons::icon(Icon::Send, Qt::black), u"转发"_s, this,
                       [this, msgID] { forward(msgID); });
    menu.addAction(Icons::icon(Icon::Smile, Qt::black), u"表情回应"_s, this,
                   [this, msgID, globalPos] { react(msgID, globalPos); });
    // The clock gives milliseconds and the message seconds, hence the division. At 1,060,000 ms a
    // message stamped 1000 is 60 seconds old, and that age must be below the window; an age equal
    // to it is too late.
    const bool revocable =
        message.isSelf && message.status == im::ImMessageStatus::sent &&
        Clock::instance().nowMs() / 1000 - message.timestamp < MessageHistory::reEditWindowSeconds;
    if (revocable)
        menu.addAction(Icons::icon(Icon::RotateCcw, Qt::black), u"撤回"_s, this,
                       [history, msgID] { runFor(history, history->revoke(msgID)); });
    menu.exec(globalPos);
}

void ChatPage::react(const QString &msgID, QPoint globalPos) {
    MessageHistory *history = m_state->history();
    if (!history)
        return;
    auto *picker = new chatkit::EmojiGrid(chatkit::EmojiGrid::reactionEmoji(), 8, this);
    // The history is both captured and the connection's context, so the reaction goes to the
    // conversation the picker was opened in, and the connection ends if that history is destroyed.
    connect(picker, &chatkit::EmojiGrid::picked, history, [history, msgID](const QString &emoji) {
        runFor(history, history->toggleReaction(msgID, emoji));
    });
    picker->popUpAt(globalPos);
}

// Marks the message as the one being answered; the bar above the field follows from the history's
// signal. In a group the author is also mentioned, unless the user is replying to their own
// message.
void ChatPage::reply(const QString &msgID) {
    MessageHistory *history = m_state->history();
    if (!history)
        return;
    const int row = history->model().rowOf(msgID);
    if (row < 0)
        return;
    const im::ImMessage &message = history->model().message(row);
    history->setReplyTarget(msgID);
    if (history->isGroup() && !message.isSelf)
        m_input->insertMention(message.sender, history->senderName(message));
    m_input->focusInput();
}

void ChatPage::showReplyTarget() {
    MessageHistory *history = m_state->history();
    const std::optional<MessageReplyData> target = history ? history->replyTarget() : std::nullopt;
    m_replyBar->setVisible(target.has_value());
    // The quoted text is shortened to the page width less 80 px, with 80 as the least: a page 600
    // wide allows 520 px, and one 120 wide still gets 80 instead of 40.
    if (target)
        m_replyText->setText(
            QFontMetrics(m_replyText->font())
                .elidedText(u"回复 "_s + target->messageSender + u"："_s + target->messageAbstract,
                            Qt::ElideRight, std::max(80, width() - 80)));
}

// The id is that of the reply, not of the message it quotes. What was quoted is read from the
// reply's own custom data, and a message without such data does nothing.
void ChatPage::jumpToQuoted(const QString &msgID) {
    MessageHistory *history = m_state->history();
    const int row = history ? history->model().rowOf(msgID) : -1;
    if (row < 0)
        return;
    const std::optional<MessageReplyData> reply =
        MessageReplyData::fromCloudCustomData(history->model().message(row).cloudCustomData);
    if (!reply)
        return;
    // Finding the original can take time and can fail, so both the result and the view are checked
    // before scrolling.
    runFor(history, history->locateQuoted(*reply), [this](std::optional<QString> original) {
        if (original && m_view)
            m_view->centerOn(*original);
    });
}

// The conversations to choose from are fetched first and the dialog is built when they arrive,
// provided a history is still open by then.
void ChatPage::forward(const QString &msgID) {
    runFor(this, m_state->forwardTargets(), [this, msgID](QList<im::ImConversation> targets) {
        MessageHistory *history = m_state->history();
        if (!history)
            return;
        // The pop-up "转发": the conversations to pick, and "发送".
        auto *dialog = new QDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(u"转发"_s);
        dialog->resize(window()->width() / 2, int(window()->height() * 0.8));
        auto *layout = new QVBoxLayout(dialog);
        auto *list = new QListWidget(dialog);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        // The items are added in the order of the targets and the list is not sorted, so a row
        // number is also the index into the targets. The button's handler relies on this.
        for (const im::ImConversation &target : std::as_const(targets))
            list->addItem(target.showName.isEmpty() ? target.conversationID : target.showName);
        layout->addWidget(list, 1);
        auto *send = new QPushButton(u"发送"_s, dialog);
        layout->addWidget(send, 0, Qt::AlignRight);
        // The handler holds its own copy of the targets, since the list passed in is gone by the
        // time the button is pressed. With nothing selected the dialog closes without sending.
        connect(send, &QPushButton::clicked, dialog, [dialog, list, targets, history, msgID] {
            QList<im::ImConversation> chosen;
            for (const QListWidgetItem *item : list->selectedItems())
                chosen.append(targets.at(list->row(item)));
            if (!chosen.isEmpty())
                runFor(history, history->forward(msgID, chosen));
            dialog->accept();
        });
        dialog->open();
    });
}

// The client's own links are tried first and return early, so none of them reaches the web address
// check at the end.
void ChatPage::activateLink(const QString &msgID, const QString &link) {
    MessageHistory *history = m_state->history();
    if (link == ChatBubblePainters::quoteLink) {
        jumpToQuoted(msgID);
        return;
    }
    if (link == ChatBubblePainters::reEditLink) {
        if (history)
            m_input->setText(history->reEditText(msgID));
        m_input->focusInput();
        return;
    }
    // What follows the prefix is the option's position counted from zero: a link ending in 2 opens
    // the voters of the third option. openVoters() checks the range.
    if (link.startsWith(ChatBubblePainters::votersLink)) {
        openVoters(msgID, link.mid(ChatBubblePainters::votersLink.size()).toInt());
        return;
    }
    // Only web pages are opened from a message; anything else is ignored.
    if (const std::optional<QString> address = CustomMessageKinds::openableWebAddress(link))
        QDesktopServices::openUrl(QUrl(*address));
}

// Acts on the kind of element that was clicked: a picture opens in the viewer, a file is saved and
// a place opens its map page outside the client. Other kinds do nothing here, nor do revoked
// messages, whose content must no longer open.
void ChatPage::openElement(const QString &msgID) {
    MessageHistory *history = m_state->history();
    const int row = history ? history->model().rowOf(msgID) : -1;
    if (row < 0)
        return;
    const im::ImMessage &message = history->model().message(row);
    if (message.status == im::ImMessageStatus::revoked)
        return;
    switch (message.elemType) {
    case im::ImElemType::image: {
        // A picture can lack a usable address, in which case no viewer is opened.
        const QUrl url = chatkit::ImageBubblePainter::viewerUrl(message.imageElem);
        if (!url.isValid())
            return;
        auto *viewer = new PictureViewerDialog(m_images, {url.toString()}, 0, this);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_viewer = viewer;
        viewer->open();
        return;
    }
    case im::ImElemType::file:
        runFor(history, history->saveFile(msgID));
        return;
    case im::ImElemType::location: {
        const im::ImLocationElem &place = message.locationElem;
        QDesktopServices::openUrl(ChatResources::markerPage(place.latitude, place.longitude,
                                                            ChatResources::splitLocation(place.desc)));
        return;
    }
    default:
        return;
    }
}

QWidget *ChatPage::pictureViewer() const {
    return m_viewer.data();
}

QWidget *ChatPage::dropOverlay() const {
    return m_dropOverlay;
}

// Looks at drags over the input field before the field does. Returning true keeps the event from
// the field, while false lets it handle the event as usual.
bool ChatPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_input->editor()->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Text dragged onto the field is still typed in; only files are the page's.
        if (localFilesOf(static_cast<QDropEvent *>(event)->mimeData()).isEmpty())
            return false;
        // The event is passed to the page's own handlers, so dropping on the field works like
        // dropping anywhere else on the page. It is consumed even if no conversation is open,
        // which keeps file paths out of the text.
        if (event->type() == QEvent::DragEnter)
            dragEnterEvent(static_cast<QDragEnterEvent *>(event));
        else if (event->type() == QEvent::DragMove)
            dragMoveEvent(static_cast<QDragMoveEvent *>(event));
        else
            dropEvent(static_cast<QDropEvent *>(event));
        return true;
    // A leave event carries no data to look at, so the visible overlay tells that the drag was one
    // of files.
    case QEvent::DragLeave:
        if (!m_dropOverlay->isVisible())
            return false;
        dragLeaveEvent(static_cast<QDragLeaveEvent *>(event));
        return true;
    default:
        return false;
    }
}

// Accepts the drag if a conversation is open and at least one local file is in it. The overlay is
// outside the layout, so it is fitted to the page and raised above the other widgets each time.
void ChatPage::dragEnterEvent(QDragEnterEvent *event) {
    if (!m_state->history() || localFilesOf(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    m_dropOverlay->setGeometry(rect());
    m_dropOverlay->raise();
    m_dropOverlay->show();
}

void ChatPage::dragMoveEvent(QDragMoveEvent *event) {
    // The overlay is visible exactly when dragEnterEvent() accepted the drag, which spares reading
    // the file list again on each move.
    if (m_dropOverlay->isVisible())
        event->acceptProposedAction();
}

void ChatPage::dragLeaveEvent(QDragLeaveEvent *event) {
    m_dropOverlay->hide();
    QWidget::dragLeaveEvent(event);
}

// The overlay goes first, so it disappears even when the drop holds nothing to send. Sending
// itself waits for the confirmation in sendDroppedFiles().
void ChatPage::dropEvent(QDropEvent *event) {
    m_dropOverlay->hide();
    const QStringList files = localFilesOf(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    sendDroppedFiles(files);
}

void ChatPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // No layout resizes the overlay, so it follows the page here while it shows.
    if (m_dropOverlay->isVisible())
        m_dropOverlay->setGeometry(rect());
}

// Asks before anything is sent, naming the conversation and the files, because a drop is easily
// made by mistake. The question shows file names without their folders; the full paths are kept
// for sending.
void ChatPage::sendDroppedFiles(const QStringList &paths) {
    if (!m_state->history() || paths.isEmpty())
        return;
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    // Keeps the dialog short: seven files show five names and a line with the total of 7, while
    // five files show all their names and no such line.
    constexpr int listed = 5;
    QString list = names.mid(0, listed).join(u'\n');
    if (names.size() > listed)
        list += u"\n……共 %1 个文件"_s.arg(names.size());
    QString title = m_state->conversationTitle();
    if (title.isEmpty())
        title = m_state->conversation().showName;
    // Both values go into one arg() call, which fills the places in a single pass. With two calls,
    // a title that itself contained %2 would be filled with the file list.
    auto *dialog = new ConfirmDialog(this, u"发送给「%1」：\n%2"_s.arg(title, list), u"取消"_s, u"发送"_s);
    // The answer is for the conversation the question named: one opened meanwhile gets nothing.
    const QPointer<MessageHistory> asked(m_state->history());
    runFor(this, OverlayDialog::run(dialog), [this, paths, asked](std::optional<bool> answer) {
        // The guarded pointer is null if that history was destroyed, and the comparison covers the
        // case where it lives on but another conversation is open.
        MessageHistory *history = asked.data();
        if (!answer.value_or(false) || !history || history != m_state->history())
            return;
        if (m_view)
            m_view->scrollToNewest();
        runFor(history, history->sendFiles(paths));
    });
}

// Fills the panel anew each time, so it shows the members known at that moment. The candidates are
// set before the position is worked out, because the panel's height is part of it.
void ChatPage::askMention() {
    MessageHistory *history = m_state->history();
    if (!history || !history->isGroup())
        return;
    QList<chatkit::MentionCandidate> candidates;
    for (const auto &[userID, name] : history->mentionCandidates())
        candidates.append({userID, name});
    m_mentionPanel->setCandidates(candidates);
    const QPoint above = m_input->mapTo(this, QPoint(12, 0));
    m_mentionPanel->move(above.x(), std::max(0, above.y() - m_mentionPanel->height()));
    m_mentionPanel->show();
    m_mentionPanel->raise();
}

// Opens the list of those who chose one option of a poll. The option number comes out of a link,
// so it is checked against the poll: with three options, 0 to 2 are accepted. A message whose
// payload is not a poll gives null and nothing opens.
void ChatPage::openVoters(const QString &msgID, int option) {
    MessageHistory *history = m_state->history();
    const int row = history && m_painters ? history->model().rowOf(msgID) : -1;
    if (row < 0)
        return;
    const PollMessage *poll = m_painters->contentOf(history->model().message(row)).as<PollMessage>();
    if (!poll || option < 0 || option >= poll->options.size())
        return;
    auto *detail = new TximVoteDetail(m_state->voteDetail(poll->options.at(option)), m_images, this);
    detail->setAttribute(Qt::WA_DeleteOnClose);
    detail->resize(360, 420);
    detail->open();
}

// One dialog at a time: a second click on the banner brings the open one to the front instead of
// making another.
void ChatPage::openJoinRequests() {
    if (m_joinRequests) {
        m_joinRequests->window()->raise();
        return;
    }
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"进群申请列表"_s);
    // Both sides are taken from the window's width, so the dialog keeps its proportions whatever
    // the height: a window 1000 wide gives 550 by 450.
    const int windowWidth = window()->width();
    dialog->resize(int(windowWidth * 0.55), int(windowWidth * 0.45));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    m_joinRequests = new chatkit::JoinRequestList(
        [this](const QString &faceUrl, int size) {
            if (faceUrl.isEmpty())
                return QPixmap();
            const QImage image = m_images.imageOrRequest(
                {QUrl(faceUrl), QSize(size, size), ImageFit::Crop, false, devicePixelRatioF()});
            return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        },
        dialog);
    layout->addWidget(m_joinRequests);
    // The list is destroyed together with its dialog. Clearing the pointer lets the banner open a
    // new one and keeps refreshJoinRequests() from touching the old one.
    connect(m_joinRequests, &QObject::destroyed, this, [this] { m_joinRequests = nullptr; });
    connect(m_joinRequests, &chatkit::JoinRequestList::accepted, this,
            [this](const QString &fromUser) { runFor(this, m_state->handleJoinRequest(fromUser, true)); });
    connect(m_joinRequests, &chatkit::JoinRequestList::refused, this,
            [this](const QString &fromUser) { runFor(this, m_state->handleJoinRequest(fromUser, false)); });
    // Fills the list before it is shown; later updates arrive through the state's changed signal.
    refreshJoinRequests();
    dialog->open();
}

// Does nothing while the dialog is closed. Otherwise the whole list is replaced from the state, so
// a request that is gone there disappears here too.
void ChatPage::refreshJoinRequests() {
    if (!m_joinRequests)
        return;
    QList<chatkit::JoinRequestList::Entry> entries;
    for (const im::ImGroupApplication &request : m_state->joinRequests())
        entries.append(
            {request.fromUser, request.fromUserNickName, request.fromUserFaceUrl, request.requestMsg});
    m_joinRequests->setEntries(std::move(entries));
}

// Going back waits until the state has finished leaving, since goBack may well close this page.
void ChatPage::leave() {
    runFor(this, m_state->leave(m_input->text()), [this] {
        if (m_goBack)
            m_goBack();
    });
}

void ChatPage::keyPressEvent(QKeyEvent *event) {
    // The system back action stores the draft and refreshes the unread counter first.
    if (event->key() == Qt::Key_Back || (event->key() == Qt::Key_Escape && m_goBack)) {
        // Escape counts as going back just when there is somewhere to go; otherwise it falls
        // through to the default handling.
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}
