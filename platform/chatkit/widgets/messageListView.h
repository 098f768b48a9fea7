#pragma once

#include "chatkit/core/highlightBlink.h"
#include "chatkit/widgets/messageDelegate.h"

#include <QListView>
#include <QTimer>

namespace chatkit {

class MessageListModel;

// The history of one conversation, newest at the bottom, over a MessageListModel and painted by a
// MessageDelegate. Older pages arriving above keep what the user looks at in place; new messages
// follow the newest end only while the user is there. Reaching the oldest edge asks for more
// (`oldestEdgeReached`); the caller decides whether a page is due. Clicks on the painted parts come
// out as signals with the message id.
class MessageListView : public QListView {
    Q_OBJECT
public:
    // Pixels from the top at which older messages are asked for.
    static constexpr int oldestEdgeMargin = 300;

    MessageListView(MessageListModel &model, MessageDelegate &delegate, QWidget *parent = nullptr);

    // Scrolls `msgID` into the middle and blinks it; false when it is not loaded.
    bool centerOn(const QString &msgID);
    void scrollToNewest();
    bool isAtNewest() const;
    const HighlightBlink &blink() const { return m_blink; }

signals:
    void oldestEdgeReached();
    void linkActivated(const QString &msgID, const QString &link);
    void sendFailedClicked(const QString &msgID);
    void reactionClicked(const QString &msgID, const QString &reactionID);
    void avatarClicked(const QString &msgID);
    // A left click on the element itself (not on one of its links): open what it shows.
    void elementActivated(const QString &msgID);
    // A hover bar button or a right click on the element; `globalPos` is where a menu opens.
    void actionRequested(const QString &msgID, chatkit::MessageDelegate::Part part, QPoint globalPos);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void captureAnchor(int first);
    void restoreAnchor();
    void checkOldestEdge();
    QString idAt(const QModelIndex &index) const;

    MessageListModel &m_model;
    MessageDelegate &m_delegate;
    HighlightBlink m_blink;
    QTimer m_blinkTimer;
    // What stays in place while rows come and go: the newest end (while the user is there), the
    // distance from the newest end (after older rows came in above), else the distance from the top.
    bool m_followNewest = true;
    bool m_pinBottom = false;
    int m_bottomDistance = 0;
    int m_hoveredRow = -1;
};

} // namespace chatkit
