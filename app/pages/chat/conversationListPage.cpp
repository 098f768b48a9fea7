/*
 * Builds a page with a conversation list on the left and the chat of the chosen conversation on
 * the right. The state object is the list's model and also runs the row operations: clicks, swipe
 * actions and the context menu pass it a row number, and its signals bring the outcome back to the
 * widgets. A click, for example, only calls select(); it is currentChanged that swaps the blank
 * pane for the chat. Rows are painted by a delegate that requests avatars from the shared image
 * cache as it paints, and the cache's imageReady repaints the viewport.
 */
#include "pages/chat/conversationListPage.h"

#include "chatkit/widgets/swipeActions.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"
#include "imagecache/networkImageCache.h"
#include "pages/chat/chatPage.h"
#include "provider/chat/conversationListState.h"
#include "utils/taskUtils.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

// The avatar is centred from this height, while the text lines sit at fixed offsets from the row's
// top (10 to 30 and 32 to 50). A new height therefore moves the avatar but not the text.
constexpr int rowHeight = 60;
constexpr int avatarSize = 40;

// One conversation row: avatar with its badge, name and time, the summary with the bell-off mark.
class ConversationRowDelegate : public QStyledItemDelegate {
public:
    ConversationRowDelegate(NetworkImageCache &images, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_images(images) {}

    // The height is the same for all rows, which setUniformItemSizes(true) on the list depends on.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width(), rowHeight};
    }

    // The pointer is borrowed, not owned. Until it is set, rows are painted in place with no
    // actions.
    void setSwipe(const chatkit::SwipeActions *swipe) { m_swipe = swipe; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // A swiped row slides left over its actions.
        const int slid = m_swipe ? m_swipe->offset(index.row()) : 0;
        // The shift must cover the row alone: the actions are painted after restore(), in the
        // unshifted option.rect. With an offset of 60, a row at x 0 is drawn from x -60, which
        // uncovers its last 60 pixels.
        painter->save();
        painter->translate(-slid, 0);
        paintRow(painter, option, index);
        painter->restore();
        if (slid > 0)
            m_swipe->paintActions(*painter, option.rect, index.row(), Theme::font(10));
    }

private:
    // Paints from back to front: background, separator, avatar, badge, then the two text lines.
    // Its own save and restore keep the pen, font and brush set here away from the caller's
    // painter.
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
        using Role = ConversationListState::Role;
        const QRect row = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The highlight comes from the model's role and not from option.state, because the view
        // itself runs with NoSelection.
        painter->fillRect(row,
                          index.data(Role::SelectedRole).toBool() ? QColor(0xFF333333) : QColor(0xFF202020));
        // QRect::bottom() is the last pixel line inside the row, so the separator does not spill
        // into the next one.
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), QColor(0xFF333333));

        // (60 - 40) / 2 puts the avatar 10 pixels below the row's top, which leaves room for the
        // badge that rises 9 pixels above it.
        const QRect avatar(row.left() + 12, row.top() + (rowHeight - avatarSize) / 2, avatarSize, avatarSize);
        QPainterPath clip;
        clip.addRoundedRect(avatar, 3, 3);
        const QString face = index.data(Role::FaceUrlRole).toString();
        // Painting is what asks for the picture. While the result is null the icon below stands
        // in, and imageReady later causes the repaint that finds the image. The device pixel ratio
        // is part of the request so the picture suits the screen it is drawn on.
        const QImage image = face.isEmpty()
                                 ? QImage()
                                 : m_images.imageOrRequest({QUrl(face), avatar.size(), ImageFit::Crop, false,
                                                            painter->device()->devicePixelRatioF()});
        if (image.isNull()) {
            painter->fillPath(clip, QColor(0xFF4A4A4A));
            Icons::paint(*painter, QRectF(avatar).adjusted(9, 9, -9, -9),
                         index.data(Role::IsGroupRole).toBool() ? Icon::Users : Icon::User,
                         QColor(0xFFBBBBBB));
        } else {
            // The rounded clip must end with the picture, or it would cut off the badge, which
            // hangs over the avatar's corner.
            painter->save();
            painter->setClipPath(clip);
            painter->drawImage(avatar, image);
            painter->restore();
        }
        const int unread = index.data(Role::UnreadRole).toInt();
        const bool muted = index.data(Role::MutedRole).toBool();
        const bool dot = index.data(Role::DotRole).toBool();
        if (unread > 0 || dot) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0xFFFA5151));
            // The dot wins over the number: a row with 5 unread messages and the dot role set
            // shows no count.
            if (dot) {
                painter->drawEllipse(QRectF(avatar.right() - 5, avatar.top() - 5, 10, 10));
            } else {
                const QString count = unread > 99 ? u"99+"_s : QString::number(unread);
                QFont small = Theme::font(8);
                // The minimum width equals the badge's height of 18, so with a corner radius of 9
                // a short count sits in a circle. Longer text gets 4 pixels on either side: a
                // count 20 pixels wide makes a badge of 28.
                const int width = std::max(18, QFontMetrics(small).horizontalAdvance(count) + 8);
                const QRectF badge(avatar.right() - width / 2.0, avatar.top() - 9, width, 18);
                painter->drawRoundedRect(badge, 9, 9);
                painter->setFont(small);
                painter->setPen(Qt::white);
                painter->drawText(badge, Qt::AlignCenter, count);
            }
        }
        const int textLeft = avatar.right() + 12;
        // With a row 280 wide at x 0, avatar.right() is 51, the text starts at 63 and the line is
        // 279 - 12 - 63 = 204 wide.
        const QRect nameLine(textLeft, row.top() + 10, row.right() - 12 - textLeft, 20);
        const QFont nameFont = Theme::font(10.5);
        const QFont small = Theme::font(9);
        const QString time = index.data(Role::TimeRole).toString();
        // The time is measured before the name is drawn, since the name gives way to it: in a line
        // of 204 with a time of 40, the name is elided at 156, which leaves a gap of 8.
        const int timeWidth = QFontMetrics(small).horizontalAdvance(time);
        painter->setFont(nameFont);
        painter->setPen(QColor(0xFFEEEEEE));
        painter->drawText(nameLine.adjusted(0, 0, -timeWidth - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(index.data(Role::NameRole).toString(),
                                                            Qt::ElideRight,
                                                            nameLine.width() - timeWidth - 8));
        painter->setFont(small);
        painter->setPen(QColor(0xFF999999));
        painter->drawText(nameLine, Qt::AlignRight | Qt::AlignVCenter, time);
        QRect summaryLine(textLeft, row.top() + 32, nameLine.width(), 18);
        // The mark takes the last 13 pixels of the line, and the summary is shortened by 18 so
        // that 5 stay free between them.
        if (muted) {
            Icons::paint(*painter, QRectF(summaryLine.right() - 13, summaryLine.top() + 2, 13, 13), Icon::Ban,
                         QColor(0xFF999999));
            summaryLine.adjust(0, 0, -18, 0);
        }
        // The mention mark is drawn first and pushes the summary's left edge past itself. The pen
        // has to go back to grey afterwards, because the summary is drawn with whatever pen is
        // set.
        if (const QString mark = index.data(Role::MentionRole).toString(); !mark.isEmpty()) {
            painter->setPen(QColor(0xFFFF584C));
            painter->drawText(summaryLine, Qt::AlignLeft | Qt::AlignVCenter, mark);
            summaryLine.adjust(QFontMetrics(small).horizontalAdvance(mark) + 2, 0, 0, 0);
            painter->setPen(QColor(0xFF999999));
        }
        painter->drawText(summaryLine, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(index.data(Role::SummaryRole).toString(),
                                                         Qt::ElideRight, summaryLine.width()));
        painter->restore();
    }

    NetworkImageCache &m_images;
    const chatkit::SwipeActions *m_swipe = nullptr;
};

} // namespace

// Wires everything up before reading the state's present values at the end, so that the page
// starts right whether or not the state already holds conversations. The list, the swipe helper
// and the chat all get this page as parent or ancestor; the state is held by the unique_ptr
// instead.
ConversationListPage::ConversationListPage(ConversationListState *state, ChatPage *chat,
                                           NetworkImageCache &images, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_chat(chat) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"ConversationListPage { background: #202020; }"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *left = new QWidget(this);
    left->setFixedWidth(300);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListView(left);
    m_list->setObjectName(u"conversationList"_s);
    // A view does not take ownership of its model, so m_state stays the sole owner.
    m_list->setModel(m_state.get());
    auto *rows = new ConversationRowDelegate(images, m_list);
    m_list->setItemDelegate(rows);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // In a scroll area the mouse and context menu events arrive at the viewport, so the filter has
    // to sit there and not on the list.
    m_list->viewport()->installEventFilter(this);
    m_list->setStyleSheet(u"QListView { background: #202020; }"_s);
    leftLayout->addWidget(m_list);
    m_empty = new QLabel(u"暂无会话"_s, left);
    m_empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_empty->setContentsMargins(0, 100, 0, 0);
    m_empty->setStyleSheet(u"color: #999999;"_s);
    leftLayout->addWidget(m_empty);
    layout->addWidget(left);
    auto divider = [this] {
        auto *line = new QWidget(this);
        line->setFixedWidth(1);
        line->setStyleSheet(u"background: #7F7F7F;"_s);
        return line;
    };
    layout->addWidget(divider());
    // This blank pane and the chat have the same stretch and are shown one at a time, so the chat
    // takes over exactly the space the pane held.
    m_nothingChosen = new QWidget(this);
    layout->addWidget(m_nothingChosen, 2);
    // Reparenting hands the chat to Qt's ownership: it is deleted together with this page.
    m_chat->setParent(this);
    layout->addWidget(m_chat, 2);
    m_chat->hide();
    layout->addWidget(divider());

    m_swipe = new chatkit::SwipeActions(
        *m_list,
        [this](int row) {
            // The range check comes first because conversation() is called with this row. A row
            // out of range gets the label of an unpinned one.
            const bool pinned = row >= 0 && row < m_state->rowCount() && m_state->conversation(row).isPinned;
            // The position in this list is the action number handled in the switch below. A fourth
            // entry would need its own case there, as default deletes the conversation.
            return QList<chatkit::SwipeActions::Action>{
                {u"清除聊天"_s, QColor(0xFFFA5151)},
                {pinned ? u"取消置顶"_s : u"置顶"_s, QColor(0xFFFF9C19)},
                {u"删除"_s, QColor(0xFFFA5151)}};
        },
        this);
    rows->setSwipe(m_swipe);
    connect(m_swipe, &chatkit::SwipeActions::actionTriggered, this, [this](int row, int action) {
        if (row < 0 || row >= m_state->rowCount())
            return;
        switch (action) {
        case 0:
            runFor(this, m_state->clearMessages(row));
            break;
        case 1:
            runFor(this, m_state->togglePinned(row));
            break;
        default:
            runFor(this, m_state->remove(row));
            break;
        }
    });
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { m_state->select(index.row()); });
    // The chat is filled from this signal alone and not from the click, so a conversation chosen
    // by other means than the list appears as well.
    connect(m_state.get(), &ConversationListState::currentChanged, this,
            [this](const im::ImConversation &conversation) {
                m_nothingChosen->hide();
                m_chat->show();
                m_chat->setConversation(conversation);
            });
    connect(&images, &NetworkImageCache::imageReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Probes just above the viewport's lower edge for the last visible row. With 25 rows
        // scrolled by 300 in a viewport 600 high, the point lies at 898 in the content, which is
        // row 14. If the rows end above that point, the model's last row is used, or -1 when it
        // has none.
        const QModelIndex last = m_list->indexAt(QPoint(1, m_list->viewport()->height() - 2));
        runFor(this, m_state->loadMoreIfAtEnd(last.isValid() ? last.row() : m_state->rowCount() - 1));
    });
    connect(m_state.get(), &QAbstractItemModel::modelReset, this, &ConversationListPage::refreshEmpty);
    connect(m_state.get(), &QAbstractItemModel::rowsInserted, this, &ConversationListPage::refreshEmpty);
    connect(m_state.get(), &QAbstractItemModel::rowsRemoved, this, &ConversationListPage::refreshEmpty);
    refreshEmpty();
    // A conversation chosen before this page existed was announced before the connection above was
    // made, so it is applied by hand.
    if (m_state->current()) {
        m_nothingChosen->hide();
        m_chat->show();
        m_chat->setConversation(*m_state->current());
    }
}

// Defined here because the header only forward-declares ConversationListState, and unique_ptr
// needs the complete type to delete it.
ConversationListPage::~ConversationListPage() = default;

// Keeps exactly one of the list and the label visible. It has to run after every change that can
// add or remove rows, hence the three model signals connected to it.
void ConversationListPage::refreshEmpty() {
    const bool empty = m_state->isEmpty();
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

void ConversationListPage::openRowMenu(int row, QPoint globalPos) {
    // Also covers a right-click below the last row, where indexAt() yields row -1.
    if (row < 0 || row >= m_state->rowCount())
        return;
    // menuPosition() works in window coordinates, so the point is converted there and back. For a
    // window at (100, 100), a click at global (500, 400) is passed as (400, 300).
    QWidget *windowWidget = window();
    const QPoint inWindow = windowWidget->mapFromGlobal(globalPos);
    const QPoint at =
        windowWidget->mapToGlobal(ConversationListState::menuPosition(inWindow, windowWidget->size()));
    const bool pinned = m_state->conversation(row).isPinned;
    QMenu menu(this);
    menu.addAction(Icons::icon(Icon::Trash2, Qt::black), u"清除消息"_s, this,
                   [this, row] { runFor(this, m_state->clearMessages(row)); });
    menu.addAction(Icons::icon(pinned ? Icon::ChevronDown : Icon::ChevronUp, Qt::black),
                   pinned ? u"取消置顶"_s : u"置顶"_s, this,
                   [this, row] { runFor(this, m_state->togglePinned(row)); });
    menu.addAction(Icons::icon(Icon::X, Qt::black), u"删除会话"_s, this,
                   [this, row] { runFor(this, m_state->remove(row)); });
    // exec() blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(at);
}

bool ConversationListPage::eventFilter(QObject *watched, QEvent *event) {
    // The event's position is already in viewport coordinates, as indexAt() expects. Returning
    // true ends the event here even when no row was hit and no menu opened.
    if (watched == m_list->viewport() && event->type() == QEvent::ContextMenu) {
        const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        openRowMenu(m_list->indexAt(menuEvent->pos()).row(), menuEvent->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
