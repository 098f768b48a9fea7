// The chat page over a chat service in memory: every kind of message painted, the failed mark
// and its prompt, the hover bar, the height cache, and the kit's list keeping its place.
#include "chatkit/widgets/chatInputField.h"
#include "chatkit/widgets/emojiGrid.h"
#include "chatkit/widgets/facePanel.h"
#include "chatkit/widgets/imageBubblePainter.h"
#include "chatkit/widgets/mentionPanel.h"
#include "chatkit/widgets/messageDelegate.h"
#include "chatkit/widgets/messageListView.h"
#include "composition/appComposition.h"
#include "controls/dialogs/confirmDialog.h"
#include "controls/theme.h"
#include "imagecache/networkImageCache.h"
#include "models/txim/messageReplyData.h"
#include "pages/chat/chatBubblePainters.h"
#include "pages/chat/chatPage.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/messageHistory.h"
#include "utils/taskUtils.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The type stays at its default here, while group() sets it. The user ID is the sender of the
// incoming messages in these tests, so rows from "txim2" belong to the other side of this chat.
im::ImConversation peer() {
    im::ImConversation conversation;
    conversation.conversationID = u"c2c_txim2"_s;
    conversation.userID = u"txim2"_s;
    conversation.showName = u"小林"_s;
    return conversation;
}

// Key presses carrying `text`, one per character, as a keyboard (with an input method) sends them.
void typeInto(QWidget *widget, const QString &text) {
    // Each event is sent synchronously, so the field and the mention panel have reacted when this
    // returns. That is why callers check the panel on the next line without waiting.
    for (const QChar c : text) {
        // Qt's key codes for ASCII letters are those of the capitals: 'a' becomes 0x41, which is
        // Qt::Key_A. A character beyond ASCII such as "王" has no key and goes as 0 with its text,
        // the way an input method delivers it.
        const int key = c == u'@' ? int(Qt::Key_At) : (c.unicode() < 128 ? int(c.toUpper().unicode()) : 0);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Unlike peer(), this sets the type and a group ID and leaves the user ID empty. Tests open it to
// get mentions, or to switch away from the one-to-one chat.
im::ImConversation group() {
    im::ImConversation conversation;
    conversation.conversationID = u"group_@TGS#g1"_s;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = u"@TGS#g1"_s;
    conversation.showName = u"摄影群"_s;
    return conversation;
}

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A history holding every kind the page draws.
void fillRich(FakeChatBackend &backend) {
    // The order matters: the loop below numbers these from 1, so the poll, fifth in the list,
    // becomes message "s5", which aVoteHasNoForward looks up. Put new entries at the end or adjust
    // the ids there. The first and last entries are not JSON objects and cover data that cannot be
    // parsed.
    const QStringList customs{
        u"group_create"_s,
        compact({{u"title"_s, u"婚纱写真套餐"_s},
                 {u"cover_url"_s, QString()},
                 {u"price_with_unit"_s, u"999元"_s},
                 {u"goods_id"_s, 7}}),
        compact({{u"title"_s, u"作品分享"_s}, {u"cover_url"_s, QString()}, {u"content_id"_s, 3}}),
        compact({{u"text"_s, u"修图进度表"_s}, {u"link"_s, u"https://example.com/a"_s}}),
        compact({{u"businessID"_s, u"group_poll"_s}, {u"title"_s, u"拍摄日期"_s}}),
        u"不是 JSON"_s,
    };
    // Incremented before each use, so six custom messages take 1 to 6, the text 7, the revoked one
    // 8 and the long one 9. These nine rows are the count the tests wait for.
    qint64 seq = 0;
    for (const QString &data : customs) {
        im::ImMessage message = backend.storedMessage(++seq, u"txim2"_s, {});
        message.elemType = im::ImElemType::custom;
        message.customData = data;
        backend.stored.append(message);
    }
    // Sent by the user themselves and holding a link and a reaction, so one row covers the own
    // side, the link and the reaction together. As "s7" it is also the ordinary message the poll
    // is compared with.
    im::ImMessage text = backend.storedMessage(++seq, backend.self, u"好的，明天见 https://example.com/x"_s);
    text.reactions = {{u"👍"_s, {u"txim2"_s}}};
    backend.stored.append(text);
    // The text is still there although the status says revoked, so the page has to go by the
    // status when it draws the row.
    im::ImMessage revoked = backend.storedMessage(++seq, u"txim2"_s, u"撤回的话"_s);
    revoked.status = im::ImMessageStatus::revoked;
    revoked.nickName = u"小林"_s;
    backend.stored.append(revoked);
    backend.stored.append(backend.storedMessage(++seq, u"txim2"_s,
                                                u"一段很长的话，用来看换行是否正确，"
                                                u"以及气泡的宽度是否不超过行宽的百分之七十七。"_s));
}

// Pictures, files and places as the service delivers them.
void fillElements(FakeChatBackend &backend) {
    // The picture's addresses point at a port of the local machine, so no outside server is
    // involved. Tests on this row rely on the sizes given here, not on the picture arriving: the
    // 198 by 132 thumbnail decides the box.
    im::ImMessage picture = backend.storedMessage(1, u"txim2"_s, {});
    picture.elemType = im::ImElemType::image;
    picture.imageElem.fileName = u"样片.jpg"_s;
    picture.imageElem.thumb = {u"https://127.0.0.1:9/chatfiles/p1/thumb"_s, 9000, 198, 132};
    picture.imageElem.large = {u"https://127.0.0.1:9/chatfiles/p1/large"_s, 60000, 720, 480};
    picture.imageElem.original = {u"https://127.0.0.1:9/chatfiles/p1"_s, 400000, 1600, 1067};
    backend.stored.append(picture);
    im::ImMessage file = backend.storedMessage(2, u"txim2"_s, {});
    file.elemType = im::ImElemType::file;
    // The long name, with full-width brackets, puts the bubble's width limit to work, and the
    // click test expects exactly this name to be proposed for saving.
    file.fileElem = {
        u"f1"_s, u"婚纱照报价单（最终版）2025.pdf"_s, 123456, u"https://127.0.0.1:9/chatfiles/f1"_s, {}};
    backend.stored.append(file);
    im::ImMessage bare = backend.storedMessage(3, backend.self, {});
    bare.elemType = im::ImElemType::location;
    // A place packs its name and its address into one string, split by "/////". Here the address
    // part is the literal word "null", which the page must treat as no address; the next place has
    // a real one to compare with.
    bare.locationElem = {u"西湖文化广场/////null"_s, 30.2741, 120.1551};
    backend.stored.append(bare);
    im::ImMessage place = backend.storedMessage(4, u"txim2"_s, {});
    place.elemType = im::ImElemType::location;
    place.locationElem = {u"西湖文化广场/////浙江省杭州市拱墅区中山北路 1 号"_s, 30.2741, 120.1551};
    backend.stored.append(place);
}

// The box of a row's element (the bubble of framed ones), read from what lies under the pointer.
QRect elementBox(chatkit::MessageListView &view, chatkit::MessageDelegate &delegate, int row) {
    const QModelIndex index = view.model()->index(row, 0);
    // Scrolling moves the rows, so it has to come before visualRect() is read. A rectangle taken
    // earlier would point at where the row used to be.
    view.scrollTo(index);
    const QRect rect = view.visualRect(index);
    QRect box;
    // Every pixel of the row is tested, since callers compare the result to the exact pixel, as in
    // 198 by 132. A coarser step would make the box come out too small.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (delegate.hitTest(rect, index, QPoint(x, y)).part == chatkit::MessageDelegate::Part::Element)
                box |= QRect(x, y, 1, 1);
        }
    }
    // Uniting single pixels starts from a null rectangle, which takes the first pixel as it is. A
    // row without an element therefore gives a null box, and clicks on its centre would miss.
    return box;
}

// Catches what the page would open in the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The addresses in the order they were opened, which lets a test tell the first click from the
    // second.
    QList<QUrl> urls;
public slots:
    // This must stay a slot named "open": QDesktopServices finds the handler by that name through
    // the meta-object, not through a pointer to the method.
    void open(const QUrl &url) { urls.append(url); }
};

// The hover bar's buttons of `row`, read from what lies under the pointer along the bar.
QList<chatkit::MessageDelegate::Part> hoverParts(chatkit::MessageListView &view,
                                                 chatkit::MessageDelegate &delegate, int row) {
    // The caller scrolls the row into view first. Nothing scrolls here, and the rectangle is taken
    // as it stands.
    const QModelIndex index = view.model()->index(row, 0);
    // The hit test reports the bar's buttons for the hovered row, so the row is marked as hovered
    // before the scan, without moving a real pointer.
    delegate.setHoveredRow(row);
    const QRect rect = view.visualRect(index);
    QList<chatkit::MessageDelegate::Part> parts;
    // Steps of three pixels are fine enough to land on each button and take about a ninth of the
    // hit tests a full scan would. Going line by line from left to right also yields the buttons
    // in the order they stand in.
    for (int y = rect.top(); y < rect.bottom(); y += 3) {
        for (int x = rect.left(); x < rect.right(); x += 3) {
            const auto part = delegate.hitTest(rect, index, QPoint(x, y)).part;
            using P = chatkit::MessageDelegate::Part;
            // A button is hit many times over, and the check for known parts keeps its first hit
            // alone. The list can then be compared directly with the expected order.
            if ((part == P::React || part == P::Reply || part == P::Forward || part == P::More) &&
                !parts.contains(part))
                parts.append(part);
        }
    }
    // The hover is taken back so that the next row examined, or a later picture of the view, does
    // not start with this bar showing.
    delegate.setHoveredRow(-1);
    return parts;
}

// `dir`'s file `name` holding `bytes`; empty when it cannot be written.
QString writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as failure just like a file that does not open, and both give an empty
    // path that the caller has to check. On success the QFile is closed when it goes out of scope,
    // so the bytes are on disk before anyone reads the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase and the _data slots, which set up
// or feed the others. The picture cache is shared by them all; backend and page are made anew in
// each test that needs them. Declare the backend before the page in a test: the page works on it
// by reference and has to be destroyed first.
class ChatPageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The cache gets its own temporary folder, so pictures kept
    // by the client itself neither help nor disturb the tests.
    void initTestCase() { m_cache = std::make_unique<NetworkImageCache>(&m_network, m_dir.path()); }

    void paintsEveryKind() {
        FakeChatBackend backend;
        fillRich(backend);
        ChatPage *page = createChatPage(backend, false, *m_cache, [] {});
        std::unique_ptr<ChatPage> owner(page);
        page->resize(800, 900);
        page->setConversation(peer());
        page->show();
        // Nine rows are the six custom messages and the three texts of fillRich(). The history
        // loads asynchronously, so the count is polled rather than read once.
        QTRY_COMPARE(page->state().history()->model().rowCount(), 9);
        // The rows are in the model now, but their layout and painting may still be queued in the
        // event loop; a grab without this pause could show an unfinished page.
        QTest::qWait(20);
        const QImage shot = page->grab().toImage();
        // No pixels are compared. The picture goes to the system's temporary folder for a person
        // to look at, and what the test itself checks is that painting every kind completes and
        // yields an image that can be saved.
        QVERIFY(shot.save(QDir::temp().filePath(u"chatPage-rich.png"_s)));
        QCOMPARE(page->state().history()->model().rowCount(), 9);
        QVERIFY(!page->orderButton()->isVisible());
        QVERIFY(!page->joinBanner()->isVisible());
    }

    void aVoteHasNoForward() {
        FakeChatBackend backend;
        fillRich(backend);
        // The page is made unusually tall so that the rows have room and a hover bar is not cut
        // off by the edge of the view.
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(800, 2400), peer());
        QTRY_COMPARE(page->state().history()->model().rowCount(), 9);
        auto *view = page->historyView();
        // The cast is unchecked and holds as long as the page gives its list a MessageDelegate.
        // The other tests that read hit tests or measurements rely on the same thing.
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        using P = chatkit::MessageDelegate::Part;
        // Rows are found by message id rather than by position: "s5" is the poll, fifth in
        // fillRich(), and "s7" the text with the link.
        const int vote = page->state().history()->model().rowOf(u"s5"_s);
        const int text = page->state().history()->model().rowOf(u"s7"_s);
        view->scrollTo(view->model()->index(vote, 0));
        // The two comparisons belong together. This one shows that Forward is missing, and the one
        // for the text shows that the same scan does find Forward where it is offered.
        QCOMPARE(hoverParts(*view, *delegate, vote), (QList<P>{P::React, P::Reply, P::More}));
        view->scrollTo(view->model()->index(text, 0));
        QCOMPARE(hoverParts(*view, *delegate, text), (QList<P>{P::React, P::Reply, P::Forward, P::More}));
    }

    void aFailedSendShowsTheMarkAndCancelLeavesIt() {
        FakeChatBackend backend;
        backend.fill(3);
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 3);
        // Switched on after the history has loaded and before anything is sent, so the message
        // below is the one that meets the failure.
        backend.failSends = true;
        // The text is set and the field's signal emitted by hand, which starts the send without
        // key events. Typing and pressing Enter are covered by the mention tests.
        page->input()->setText(u"断网时写的话"_s);
        emit page->input()->sendRequested(u"断网时写的话"_s);
        // The row appears first and turns to failed later, hence two separate waits. With three
        // messages filled in, the new one is row 3.
        QTRY_COMPARE(history.model().rowCount(), 4);
        QTRY_COMPARE(history.model().message(3).status, im::ImMessageStatus::failed);
        // Kept for the end of the test: a repeated send has to use this same id, or the other side
        // could receive the message twice under two ids.
        const QString failedId = history.model().message(3).msgID;

        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        const QModelIndex index = view->model()->index(3, 0);
        QTRY_VERIFY(view->visualRect(index).isValid());
        const QRect rect = view->visualRect(index);
        QPoint mark;
        // Both loops stop at the first point that hits, and a null point stands for "not found
        // yet". The mark is searched for and not computed, so a change in its position does not
        // break the test.
        for (int x = rect.left(); x < rect.right() && mark.isNull(); ++x) {
            for (int y = rect.top(); y < rect.bottom() && mark.isNull(); ++y) {
                if (delegate->hitTest(rect, index, QPoint(x, y)).part ==
                    chatkit::MessageDelegate::Part::SendFailed)
                    mark = QPoint(x, y);
            }
        }
        QVERIFY2(!mark.isNull(), "a failed message shows its error mark");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, mark);
        ConfirmDialog *dialog = nullptr;
        // The dialog opens through the event loop, so the search is repeated at every poll and the
        // pointer assigned within the condition. Once the wait succeeds, the pointer is the dialog
        // that is visible.
        QTRY_VERIFY((dialog = page->window()->findChild<ConfirmDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->textLabel()->text(), u"您确定要重发这条消息么？"_s);
        QCOMPARE(dialog->confirmButton()->text(), u"确定"_s);
        dialog->cancelButton()->click();
        // Waiting until the dialog is gone matters for the second half: a closed one still among
        // the window's children could be found in place of the new one.
        QTRY_VERIFY(!page->window()->findChild<ConfirmDialog *>());
        QTest::qWait(20);
        // One entry stands for the first attempt. A second one here would mean that cancelling had
        // sent the message all the same.
        QCOMPARE(backend.sentIds, QStringList{failedId});
        QCOMPARE(history.model().message(3).status, im::ImMessageStatus::failed);

        // "确定" sends it again under the same id.
        backend.failSends = false;
        // The point found earlier is used again, which works because cancelling added no row and
        // changed no height.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, mark);
        QTRY_VERIFY((dialog = page->window()->findChild<ConfirmDialog *>()) && dialog->isVisible());
        dialog->confirmButton()->click();
        QTRY_COMPARE(history.model().message(3).status, im::ImMessageStatus::sent);
        // Two attempts under one id, and the row count below stays at 4: the resend updates the
        // failed row and does not append another.
        QCOMPARE(backend.sentIds, (QStringList{failedId, failedId}));
        QCOMPARE(history.model().rowCount(), 4);
    }

    void heightsAreMeasuredOncePerWidth() {
        FakeChatBackend backend;
        // Twenty messages are one full first page, as olderPagesKeepTheViewInPlace shows, so the
        // number of rows stays fixed while the measurements are counted.
        backend.fill(20);
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        QTRY_COMPARE(page->state().history()->model().rowCount(), 20);
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        QScrollBar *bar = view->verticalScrollBar();
        // Brings every row into view once. The steps of 100 are smaller than the view is high, so
        // no row is skipped, and the maximum is read again on each round because it can change
        // while rows get their real heights. With a maximum of 250 the loop stops at 0, 100 and
        // 200, and the jump after it reaches 250.
        const auto scrollThrough = [&] {
            for (int value = 0; value <= bar->maximum(); value += 100) {
                bar->setValue(value);
                view->viewport()->repaint();
            }
            bar->setValue(bar->maximum());
            view->viewport()->repaint();
        };
        // Lets the page finish its opening layout and its scroll to the newest end, which would
        // otherwise mix with the counted passes.
        QTest::qWait(100);
        scrollThrough();
        // The delegate counts how often it worked out a height. Twenty rows at one width give 20,
        // and at two widths, before and after the scroll bar appears, 40.
        const int measured = delegate->measurements();
        // Every row measured at most once per width it was shown at (with and without scroll bar).
        QVERIFY(measured >= 20 && measured <= 40);
        scrollThrough();
        scrollThrough();
        // Two more complete passes add nothing, so painting and scrolling take the heights from
        // the cache.
        QCOMPARE(delegate->measurements(), measured);
        // A new width makes the kept heights useless, because text wraps differently. The count
        // has to rise then, but by no more than one for each of the 20 rows.
        page->resize(900, 600);
        QTest::qWait(30);
        scrollThrough();
        QVERIFY(delegate->measurements() > measured);
        QVERIFY(delegate->measurements() <= measured + 20);
    }

    void olderPagesKeepTheViewInPlace() {
        FakeChatBackend backend;
        backend.fill(100);
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        MessageHistory &history = *page->state().history();
        // Of the 100 stored messages the page starts with the newest 20, which are s81 to s100.
        QTRY_COMPARE(history.model().rowCount(), 20);
        auto *view = page->historyView();
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0 && view->isAtNewest());
        QTest::qWait(80); // past the page's own scroll to the newest end after opening
        // Scrolling to the top asks for the next older page; the message looked at stays put.
        view->verticalScrollBar()->setValue(0);
        // The older page brings 40 more, so the model now runs from s41 to s100.
        QTRY_COMPARE(history.model().rowCount(), 60);
        QTest::qWait(30);
        // "s81" was the first row before the older page came. With 40 rows put in front of it, it
        // is row 40 now, and the view has to move its scroll position by their height to keep it
        // in sight.
        const int oldTop = history.model().rowOf(u"s81"_s);
        const QRect shown = view->visualRect(view->model()->index(oldTop, 0));
        // The row may shift slightly, so the test asks merely that some part of it lies inside the
        // view: its bottom below the upper edge and its top above the lower one.
        QVERIFY2(shown.bottom() > 0 && shown.top() < view->viewport()->height(), "the old top stays in view");
        // A new message at the newest end does not move a reader who scrolled away.
        const int value = view->verticalScrollBar()->value();
        // The signal is emitted directly, as if the service had pushed the message. The scroll
        // value must stay exactly the same, since rows added below do not move what lies above.
        emit backend.messageReceived(backend.storedMessage(101, u"txim2"_s, u"新消息"_s));
        QTest::qWait(30);
        QCOMPARE(view->verticalScrollBar()->value(), value);
        // From the newest end the rule turns round: the list follows the next message. The pair
        // shows that following depends on where the reader is.
        view->scrollToNewest();
        QTest::qWait(10);
        emit backend.messageReceived(backend.storedMessage(102, u"txim2"_s, u"又一条"_s));
        QTest::qWait(30);
        QVERIFY(view->isAtNewest());
    }

    void aLinkPreviewGrowsItsRowOnceItComes_data() {
        // The flag decides whether the backend knows a preview for the address. Both runs make the
        // same request, so the second one shows what an empty answer does to the row.
        QTest::addColumn<bool>("pageHasPreview");
        QTest::newRow("a preview") << true;
        QTest::newRow("a failed or empty fetch") << false;
    }
    void aLinkPreviewGrowsItsRowOnceItComes() {
        QFETCH(bool, pageHasPreview);
        FakeChatBackend backend;
        // Enough rows for the scroll bar from the start, so the row width stays what it is.
        backend.fill(16);
        // The row under test is "s17" and has one more message below it, so its growth happens
        // inside the list and not at the very end.
        backend.stored.append(
            backend.storedMessage(17, u"txim2"_s, u"样片在这里 https://shop.example/p/9 看看"_s));
        backend.stored.append(backend.storedMessage(18, backend.self, u"好"_s));
        if (pageHasPreview)
            backend.previews.insert(
                u"https://shop.example/p/9"_s,
                {u"https://shop.example/p/9"_s, u"婚纱样片 第九组"_s, u"外景与棚拍"_s, {}});
        // The request is recorded but left unanswered until the flag is cleared. That gives time
        // to take the height, the count and the picture of the row as it is without a preview.
        backend.holdPreviews = true;
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 18);
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        const int row = history.model().rowOf(u"s17"_s);
        // Comparing the whole list shows two things at once: the address was cut out of the
        // sentence around it, and it was asked for once.
        QTRY_COMPARE(backend.previewRequests, QStringList{u"https://shop.example/p/9"_s});
        QTest::qWait(30);
        // Every row measured at the width it is shown at.
        view->doItemsLayout();
        // Height, count and picture are taken together after the forced layout. Taken earlier,
        // rows still waiting to be measured would be counted as an effect of the preview.
        const int before = view->visualRect(view->model()->index(row, 0)).height();
        const int measured = delegate->measurements();
        const QImage plainShot = view->viewport()->grab().toImage();
        // Painted again and again, the page is asked for once.
        for (int repaint = 0; repaint < 3; ++repaint)
            view->viewport()->repaint();
        QTest::qWait(30);
        // Each repaint passes the row with the link again while the first answer is still held
        // back. Without a note of what has been asked, the list would hold four requests by now.
        QCOMPARE(backend.previewRequests.size(), 1);
        backend.holdPreviews = false;
        QTest::qWait(30);
        if (pageHasPreview) {
            // The preview is stored in the message's local custom data. The row is drawn from
            // there, so the data is awaited first and the greater height after it.
            QTRY_VERIFY(LinkPreviewData::fromLocalCustomData(history.model().message(row).localCustomData));
            QTRY_VERIFY(view->visualRect(view->model()->index(row, 0)).height() > before + 30);
            // A complete layout asks for the height of all 18 rows. With the cache intact 17 of
            // them answer from memory, which leaves exactly one new measurement.
            view->doItemsLayout();
            // Only that row is measured again.
            QCOMPARE(delegate->measurements(), measured + 1);
            QVERIFY(view->viewport()->grab().toImage() != plainShot);
            // The card opens the page.
            const QModelIndex index = view->model()->index(row, 0);
            const QRect rect = view->visualRect(index);
            // The point is counted from the row's left and bottom edges because the card sits at
            // the foot of the bubble: 70 pixels in gets past the avatar, and 30 up from the bottom
            // lands on the card and not on the text.
            const auto hit = delegate->hitTest(rect, index, QPoint(rect.left() + 70, rect.bottom() - 30));
            QCOMPARE(hit.detail, u"https://shop.example/p/9"_s);
            // What the service sends again of the message keeps the preview.
            emit backend.messageReceived(backend.stored.at(16));
            // Index 16 of the stored list is "s17". A message arriving again replaces or updates
            // its row, and the preview, which lives on this side, has to survive that.
            QVERIFY(LinkPreviewData::fromLocalCustomData(history.model().message(row).localCustomData));
        } else {
            // An answer without a preview leaves no trace: same height, no new measurement and no
            // local data. The row must not jump for nothing.
            QCOMPARE(view->visualRect(view->model()->index(row, 0)).height(), before);
            QCOMPARE(delegate->measurements(), measured);
            QVERIFY(history.model().message(row).localCustomData.isEmpty());
        }
    }

    void theFacePanelWorksWithKeysAndMouse() {
        FakeChatBackend backend;
        backend.fill(2);
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 2);
        // Opens the panel with a click, as a user does, and hands back the one that is showing.
        // The page's pointer is asked for anew each time, since it becomes null once a panel has
        // closed.
        const auto openPanel = [&]() -> chatkit::FacePanel * {
            QTest::mouseClick(page->input()->emojiButton(), Qt::LeftButton);
            chatkit::FacePanel *panel = nullptr;
            // QTRY_VERIFY leaves its function with a plain return when it fails, which does not
            // compile in a lambda that returns a pointer. The inner lambda returns nothing and is
            // called on the spot, so the macro can be used here.
            [&] { QTRY_VERIFY((panel = page->facePanel()) && panel->isVisible()); }();
            return panel;
        };

        // The emoji tab: arrows and Enter put the marked emoji into the field.
        chatkit::FacePanel *panel = openPanel();
        QCOMPARE(panel->currentTab(), 0);
        // Nothing is marked when the panel opens. The first Right marks emoji 0 and the second
        // emoji 1, which is the one expected in the field below.
        QTest::keyClick(panel, Qt::Key_Right);
        QTest::keyClick(panel, Qt::Key_Right);
        QTest::keyClick(panel, Qt::Key_Return);
        // An emoji goes into the field and closes the panel without sending, so the history still
        // has its two messages.
        QTRY_VERIFY(!page->facePanel());
        QCOMPARE(page->input()->text(), chatkit::EmojiGrid::panelEmoji().at(1));

        // Tab moves to the first sticker package; Down, Right and Enter send its seventh sticker.
        panel = openPanel();
        QTest::keyClick(panel, Qt::Key_Tab);
        QCOMPARE(panel->currentTab(), 1);
        // The first Down marks sticker 0, the second moves a row of five down to 5, and Right goes
        // on to 6. Counted from zero that is the seventh, "ys07".
        QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, Qt::Key_Down);
        QTest::keyClick(panel, Qt::Key_Right);
        QCOMPARE(panel->markedFace(), 6);
        QTest::keyClick(panel, Qt::Key_Enter);
        QTRY_COMPARE(history.model().rowCount(), 3);
        QTRY_COMPARE(history.model().message(2).status, im::ImMessageStatus::sent);
        QCOMPARE(backend.stored.last().elemType, im::ImElemType::face);
        // The index is the number of the sticker package and the data names the sticker inside it.
        // Both have to be right for another client to find the picture.
        QCOMPARE(backend.stored.last().faceElem.index, 4351);
        QCOMPARE(backend.stored.last().faceElem.data, u"ys07"_s);

        // With the mouse: the camera tab, then its second sticker.
        panel = openPanel();
        // The panel draws its tabs and faces itself, so there are no child buttons to click. The
        // rectangles it reports give the places for the mouse.
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->tabRect(2).center());
        QCOMPARE(panel->currentTab(), 2);
        QTest::mouseMove(panel, panel->faceRect(1).center());
        // Drawing and hit testing have to agree: the centre of face 1 must lead back to the second
        // sticker of this package.
        QCOMPARE(panel->faceAt(panel->faceRect(1).center()), u"gcs02"_s);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->faceRect(1).center());
        QTRY_COMPARE(history.model().rowCount(), 4);
        QTRY_COMPARE(backend.stored.last().faceElem.data, u"gcs02"_s);
        QCOMPARE(backend.stored.last().faceElem.index, 4352);

        // Esc closes without sending; the emoji tab scrolls to what lies below.
        panel = openPanel();
        // A face outside the visible part has a null rectangle, which is how the test sees that
        // number 80 needs scrolling.
        QVERIFY(panel->faceRect(80).isNull());
        // Moving the mark down has to pull the list along with it; nine presses are enough to
        // bring number 80 into view.
        for (int down = 0; down < 9; ++down)
            QTest::keyClick(panel, Qt::Key_Down);
        QVERIFY(!panel->faceRect(80).isNull());
        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!page->facePanel());
        // Two filled in and two stickers sent make four. The emoji went into the field alone, and
        // the panel closed with Esc sent nothing.
        QCOMPARE(backend.stored.size(), 4);
    }

    // The panel belongs to the conversation it was opened in: opening another one closes it, so no
    // sticker chosen there goes elsewhere (and its pictures are never asked of the history gone).
    void theFacePanelClosesWithItsConversation() {
        FakeChatBackend backend;
        backend.fill(2);
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        QTRY_COMPARE(page->state().history()->model().rowCount(), 2);
        QTest::mouseClick(page->input()->emojiButton(), Qt::LeftButton);
        QTRY_VERIFY(page->facePanel() && page->facePanel()->isVisible());
        // The conversation is changed while the panel is still open, with nothing closing it
        // beforehand.
        page->setConversation(group());
        QTRY_VERIFY(page->state().history()->isGroup());
        // Either state is accepted, because a closed panel may remain as a hidden object for a
        // moment before it is deleted.
        QTRY_VERIFY(!page->facePanel() || !page->facePanel()->isVisible());
    }

    void receivedStickersShowTheirPicture_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<bool>("picture");
        // The rows differ in the sticker's name alone. The message built below gives the index
        // 4352 every time, so "ys05", which lies in folder 4351, shows that the folder is found by
        // name and not by the index that came along.
        QTest::newRow("gcs01 from folder 4352") << u"gcs01"_s << true;
        QTest::newRow("ys05 from folder 4351") << u"ys05"_s << true;
        QTest::newRow("a folder the client has not") << u"yz01"_s << false;
        // A name comes from the sender. One with path parts must not be turned into a file path,
        // so the row has to fall back to text like that of an unknown sticker.
        QTest::newRow("a name stepping out") << u"gcs/../../../../etc/passwd"_s << false;
    }
    void receivedStickersShowTheirPicture() {
        QFETCH(QString, face);
        QFETCH(bool, picture);
        FakeChatBackend backend;
        im::ImMessage sticker = backend.storedMessage(1, u"txim2"_s, {});
        sticker.elemType = im::ImElemType::face;
        sticker.faceElem = {4352, face};
        backend.stored.append(sticker);
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), peer());
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 1);
        auto *view = page->historyView();
        const QModelIndex index = view->model()->index(0, 0);
        QTRY_VERIFY(view->visualRect(index).isValid());
        QTest::qWait(20);
        const QRect row = view->visualRect(index);
        // The view is grabbed as it appears on screen, so this tests the drawn result and not
        // merely whether a file was found.
        const QImage shot = view->viewport()->grab().toImage();
        // The sticker stands without a bubble beside the avatar: its colours, not the bubble's grey.
        const int avatarRight = 12 + 36 + 8;
        int coloured = 0;
        for (int y = row.top(); y < row.bottom(); y += 2) {
            for (int x = avatarRight; x < avatarRight + 80; x += 2) {
                // The image is measured in device pixels and the row in logical ones. On a screen
                // with ratio 2, column 60 of the row is column 120 of the image.
                const QColor c = shot.pixelColor(x * shot.devicePixelRatio(), y * shot.devicePixelRatio());
                // Grey bubbles and black text have next to no saturation, so a sample above 80 can
                // be put down to the sticker.
                coloured += c.saturation() > 80 ? 1 : 0;
            }
        }
        // Both directions are checked by comparing with the expected flag. An 80 by 80 sticker
        // gives up to 1600 samples at this step, so more than 50 is a low bar that stray coloured
        // pixels still do not reach.
        QCOMPARE(coloured > 50, picture);
        // Below the time line, 80 pixels of sticker rather than a line of text.
        QCOMPARE(row.height() >= 28 + 80, picture);
    }

    void mentionsAreChosenInThePanelAndSentAsTokens() {
        FakeChatBackend backend;
        backend.fill(2);
        // The user is put among the members on purpose, to show that the panel leaves them out.
        backend.members = {{u"txim2"_s, u"小林"_s},
                           {u"txim3"_s, u"王五"_s},
                           {u"txim4"_s, u"Alice"_s},
                           {backend.self, u"我"_s}};
        backend.mayMentionEveryone = true;
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), group());
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 2);
        // The members arrive separately from the messages, so their arrival is awaited too. An "@"
        // typed earlier would find nobody to offer.
        QTRY_VERIFY(!history.mentionCandidates().isEmpty());
        QPlainTextEdit *editor = page->input()->editor();
        chatkit::MentionPanel *panel = page->mentionPanel();
        editor->setFocus();

        // "@" opens the panel: everybody first (for an admin), then the others, never oneself.
        typeInto(editor, u"你好"_s);
        typeInto(editor, u"@"_s);
        QVERIFY(panel->isVisible());
        // Four members were given. Without the user three remain, and the entry for everybody,
        // allowed by the flag above, makes four again.
        QCOMPARE(panel->shown().size(), 4);
        QCOMPARE(panel->shown().first().name, u"所有人"_s);
        // Typing filters; Enter puts the one marked in as a token.
        typeInto(editor, u"王"_s);
        // The list holds 王五 alone: the filter applies to the entry for everybody as well, which
        // does not contain the letter.
        QCOMPARE(panel->shown(), (QList<chatkit::MentionCandidate>{{u"txim3"_s, u"王五"_s}}));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!panel->isVisible());
        // The token replaces the "@" and the filter text typed after it, and a space follows so
        // that typing can go on.
        QCOMPARE(page->input()->text(), u"你好@王五 "_s);
        QCOMPARE(page->input()->mentionedUserIDs(), QStringList{u"txim3"_s});
        // With the panel open, Enter belongs to the panel. If the field had seen it too, the
        // unfinished message would have been sent.
        QVERIFY(backend.sentIds.isEmpty());

        // Up from the top wraps to the last; Esc closes and leaves the "@" as typed.
        typeInto(editor, u"@"_s);
        QTest::keyClick(editor, Qt::Key_Up);
        // Four entries are numbered 0 to 3 and the mark starts at 0, so one step up lands on 3.
        QCOMPARE(panel->marked(), 3);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QCOMPARE(page->input()->text(), u"你好@王五 @"_s);
        // Removes the "@" that Esc left behind, so the next one typed starts a new mention.
        QTest::keyClick(editor, Qt::Key_Backspace);

        // With the mouse: a click on a row.
        typeInto(editor, u"@"_s);
        // The row is looked up rather than assumed, as the order of the members is not what this
        // step tests. A missing entry gives -1 and is caught before the click.
        const int alice = int(panel->shown().indexOf(chatkit::MentionCandidate{u"txim4"_s, u"Alice"_s}));
        QVERIFY(alice >= 0);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rowRect(alice).center());
        QCOMPARE(page->input()->text(), u"你好@王五 @Alice "_s);

        // A token is one piece: the cursor steps over it, Backspace takes it whole.
        QTest::keyClick(editor, Qt::Key_Left);
        QTest::keyClick(editor, Qt::Key_Left);
        // The first Left passes the space and the second the whole of "@Alice". The cursor then
        // stands at 6: two characters of greeting, three of "@王五" and one space.
        QCOMPARE(editor->textCursor().position(), int(u"你好@王五 "_s.size()));
        QTest::keyClick(editor, Qt::Key_End);
        // The first Backspace takes the space after the token and the second the token itself. The
        // list of mentioned users has to shrink with it, or Alice would be notified by a message
        // that no longer names her.
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCOMPARE(page->input()->text(), u"你好@王五 "_s);
        QCOMPARE(page->input()->mentionedUserIDs(), QStringList{u"txim3"_s});

        // Everybody, then send: the message carries whom it mentions.
        typeInto(editor, u"@"_s);
        // Everybody is the first entry and is marked when the panel opens, so Enter takes it
        // without any arrow key.
        QTest::keyClick(editor, Qt::Key_Enter);
        typeInto(editor, u"看下"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(backend.stored.size(), 3);
        QCOMPARE(backend.stored.last().text, u"你好@王五 @所有人 看下"_s);
        // The ids follow the order of the tokens in the text. Everybody has no user ID and is sent
        // as the constant for it.
        QCOMPARE(backend.stored.last().atUserList, (QStringList{u"txim3"_s, im::ImAt::atAll}));
        QVERIFY(page->input()->text().isEmpty());
    }

    void mentionsNeedAGroupAndEverybodyNeedsAnAdmin() {
        FakeChatBackend backend;
        backend.fill(2);
        backend.members = {{u"txim2"_s, u"小林"_s}, {backend.self, u"我"_s}};
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 600), group());
        QTRY_VERIFY(!page->state().history()->mentionCandidates().isEmpty());
        QPlainTextEdit *editor = page->input()->editor();
        editor->setFocus();
        typeInto(editor, u"@"_s);
        // The flag for mentioning everybody is not set here, so with the user left out a single
        // entry remains.
        QCOMPARE(page->mentionPanel()->shown(), (QList<chatkit::MentionCandidate>{{u"txim2"_s, u"小林"_s}}));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::keyClick(editor, Qt::Key_Backspace);

        // A long press on another member's avatar mentions them; a short click does not.
        QTRY_COMPARE(page->state().history()->model().rowCount(), 2);
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        // "s2" is a message from the other member. An avatar in the user's own row would give
        // nobody to mention.
        const QModelIndex theirs = view->model()->index(page->state().history()->model().rowOf(u"s2"_s), 0);
        QTRY_VERIFY(view->visualRect(theirs).isValid());
        const QRect row = view->visualRect(theirs);
        QPoint avatar;
        // The avatar is found by hit testing in steps of two pixels, which is fine enough for its
        // size and keeps the test free of layout numbers.
        for (int y = row.top(); y < row.bottom() && avatar.isNull(); y += 2) {
            for (int x = row.left(); x < row.right() && avatar.isNull(); x += 2) {
                if (delegate->hitTest(row, theirs, QPoint(x, y)).part ==
                    chatkit::MessageDelegate::Part::Avatar)
                    avatar = QPoint(x, y);
            }
        }
        QVERIFY(!avatar.isNull());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, avatar);
        // Checked before the long press, since that adds the very mention this line says must not
        // be there.
        QVERIFY(page->input()->mentionedUserIDs().isEmpty());
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, avatar);
        // The button is held for the page's own limit and 150 milliseconds more, so a slow timer
        // does not decide the result. Taking the limit from the class keeps the test right when it
        // is changed.
        QTest::qWait(ChatPage::avatarLongPressMs + 150);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, avatar);
        QCOMPARE(page->input()->mentionedUserIDs(), QStringList{u"txim2"_s});
        QCOMPARE(page->input()->text(), u"@小林 "_s);

        // In a one-to-one chat "@" is a character like any other.
        page->setConversation(peer());
        QTRY_VERIFY(!page->state().history()->isGroup());
        // Clears the mention left from the group, so that what is sent below consists of the new
        // text alone.
        page->input()->setText({});
        editor->setFocus();
        typeInto(editor, u"a@b"_s);
        QVERIFY(!page->mentionPanel()->isVisible());
        // isVisibleTo() asks whether the button itself is hidden within the page, whatever the
        // state of the window around it.
        QVERIFY(!page->input()->mentionButton()->isVisibleTo(page.get()));
        // With no panel open Enter goes to the field and sends. Had the "@" opened a hidden panel,
        // the key could have been swallowed.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(backend.stored.last().text, u"a@b"_s);
        QVERIFY(backend.stored.last().atUserList.isEmpty());
    }

    void aReplyQuotesItsMessageAndTheQuoteLeadsBack() {
        FakeChatBackend backend;
        backend.fill(30);
        // Index 27 is "s28", as the list counts from 0 and the ids from 1. The name is set because
        // the reply bar shows it further down.
        backend.stored[27].nickName = u"小林"_s; // s28, from the peer
        // A reply from the peer to a message not loaded yet, and one to a message that is gone.
        im::ImMessage toOld = backend.storedMessage(31, u"txim2"_s, u"这张呢"_s);
        // The quoted message "s3" does exist in the backend, but it is outside the 20 loaded at
        // first, which run from s13 to s32.
        toOld.cloudCustomData =
            MessageReplyData::withReply({}, {u"s3"_s, u"m3"_s, u"我"_s, 1, 1'700'000'003, 3});
        im::ImMessage toGone = backend.storedMessage(32, u"txim2"_s, u"那条呢"_s);
        // No stored message has the id "gone", so looking through all older pages cannot turn it
        // up.
        toGone.cloudCustomData =
            MessageReplyData::withReply({}, {u"gone"_s, u"旧话"_s, u"我"_s, 1, 1'700'000'031, 0});
        backend.stored << toOld << toGone;
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(700, 800), peer());
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 20);
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        QTest::qWait(80);
        // The point of `row` where the hit test finds `wanted` (searched with the row hovered).
        const auto pointOf = [&](int row, chatkit::MessageDelegate::Part wanted, const QString &detail = {}) {
            const QModelIndex index = view->model()->index(row, 0);
            view->scrollTo(index);
            const QRect rect = view->visualRect(index);
            QTest::mouseMove(view->viewport(), rect.center());
            for (int y = rect.top(); y < rect.bottom(); y += 2) {
                for (int x = rect.left(); x < rect.right(); x += 2) {
                    const auto hit = delegate->hitTest(rect, index, QPoint(x, y));
                    if (hit.part == wanted && (detail.isEmpty() || hit.detail == detail))
                        return QPoint(x, y);
                }
            }
            return QPoint();
        };

        // "回复" on the hover bar: the bar names whom and what; × takes it back.
        const int s28 = history.model().rowOf(u"s28"_s);
        QPoint reply = pointOf(s28, chatkit::MessageDelegate::Part::Reply);
        QVERIFY(!reply.isNull());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, reply);
        QVERIFY(page->replyBar()->isVisible());
        // The name is the nickname set on "s28" above and the rest is that message's text.
        QCOMPARE(page->replyText()->text(), u"回复 小林：m28"_s);
        QTest::mouseClick(page->replyCancelButton(), Qt::LeftButton);
        QVERIFY(!page->replyBar()->isVisible());
        QTest::qWait(30); // the history takes the bar's room
        // The point has to be searched for again: while the bar was open the history was shorter,
        // and its rows have moved since.
        reply = pointOf(s28, chatkit::MessageDelegate::Part::Reply);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, reply);
        QVERIFY(page->replyBar()->isVisible());
        page->input()->editor()->setFocus();
        typeInto(page->input()->editor(), u"好的"_s);
        QTest::keyClick(page->input()->editor(), Qt::Key_Return);
        // Thirty filled in, two replies added and this one make 33. The bar must be gone after
        // sending, or the next message would quote "s28" as well.
        QTRY_COMPARE(backend.stored.size(), 33);
        QVERIFY(!page->replyBar()->isVisible());
        // What travels with the message is the id of the quoted one in its cloud custom data, and
        // this is what the click on a quote goes by.
        QCOMPARE(MessageReplyData::fromCloudCustomData(backend.stored.last().cloudCustomData)->messageID,
                 u"s28"_s);

        // The sent reply paints its quote: a click on it blinks the original.
        const QString sentId = backend.stored.last().msgID;
        // The test reads the id from the backend, so the row has to be awaited: the model may take
        // up the message a little later than the backend does.
        QTRY_VERIFY(history.model().rowOf(sentId) >= 0);
        QTest::qWait(30);
        // The painter reports a quote as a link whose detail is a fixed marker. Asking for that
        // marker keeps the search from stopping at an ordinary link in the text.
        QPoint quote = pointOf(history.model().rowOf(sentId), chatkit::MessageDelegate::Part::Link,
                               ChatBubblePainters::quoteLink);
        QVERIFY2(!quote.isNull(), "a reply paints its quote");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, quote);
        QTRY_VERIFY(view->blink().running() && view->blink().target() == u"s28"_s);

        // A quote of a message not loaded loads older pages until it is there.
        quote = pointOf(history.model().rowOf(u"s31"_s), chatkit::MessageDelegate::Part::Link,
                        ChatBubblePainters::quoteLink);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, quote);
        // The wait covers the loading of older pages. The blink can start once "s3" has a row,
        // which the next line confirms.
        QTRY_VERIFY(view->blink().target() == u"s3"_s);
        QVERIFY(history.model().rowOf(u"s3"_s) >= 0);
        // Checked here because the last step expects exactly one toast; finding the quoted message
        // must not have raised any.
        QVERIFY(backend.toasts.isEmpty());

        // One of a message that is gone says so.
        quote = pointOf(history.model().rowOf(u"s32"_s), chatkit::MessageDelegate::Part::Link,
                        ChatBubblePainters::quoteLink);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, quote);
        // The notice can come only after the search has ended without the message, hence the wait.
        QTRY_COMPARE(backend.toasts, QStringList{u"无法定位到原消息"_s});
    }

    // Names and texts come from other people: markup in them is shown as typed, never laid out.
    void othersMarkupShowsAsTyped() {
        // With its three line breaks this would be four lines if it were laid out as HTML, which
        // is easy to tell from one line by height.
        const QString markup = u"<b>a</b><br>b<br>c<br>d"_s;
        FakeChatBackend backend;
        backend.fill(3);
        backend.stored << backend.storedMessage(4, u"txim2"_s, markup);
        im::ImConversation conversation = peer();
        // The same markup is used as the conversation's name and as a message, so it reaches the
        // title through one and the reply bar through the other.
        conversation.showName = markup;
        std::unique_ptr<ChatPage> page = showPage(backend, QSize(900, 700), conversation);
        MessageHistory &history = *page->state().history();
        QTRY_COMPARE(history.model().rowCount(), 4);
        history.setReplyTarget(u"s4"_s);
        QVERIFY(page->replyBar()->isVisible());
        // QLabel::text() gives back its source even when the label renders it as rich text, so
        // finding "<br>" proves little by itself. The height check is the one that decides.
        for (QLabel *label : {page->replyText(), page->titleLabel()}) {
            QVERIFY2(label->text().contains(u"<br>"_s), qPrintable(label->text()));
            // Laid out as HTML the four lines would stand one under the other.
            QVERIFY2(label->heightForWidth(1000) < 2 * label->fontMetrics().lineSpacing(),
                     qPrintable(label->text()));
        }
    }

    void emojiDrawInColour() {
        // Reactions and the emoji panel draw with the client's font; its fallback must reach a
        // colour emoji font, or they come out as grey boxes.
        QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
        // White has no saturation, so whatever counts as coloured further down was put there by
        // the glyph.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        // The font comes from the theme and not from the test, since its fallback is the thing
        // being tested.
        painter.setFont(Theme::font(20));
        painter.drawText(canvas.rect(), Qt::AlignCenter, u"👍"_s);
        painter.end();
        int coloured = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const QColor pixel = canvas.pixelColor(x, y);
                // A placeholder box or a glyph in black and white has a saturation of 0. The limit
                // on the value leaves out very dark pixels, whose saturation can be high without
                // the eye seeing a colour.
                coloured += pixel.hsvSaturation() > 120 && pixel.value() > 80;
            }
        }
        QVERIFY2(coloured > 50, qPrintable(u"%1 coloured pixels"_s.arg(coloured)));
    }

    void pictureBoxesFollowTheirProportions_data() {
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("box");
        // The thumbnail's size is taken as it is, even though the original is known and far
        // larger.
        QTest::newRow("the thumbnail's own size") << QSize(198, 132) << QSize(1600, 1067) << QSize(198, 132);
        // Without a thumbnail the original is scaled down until its longer side is 198: 1000 by
        // 2000 becomes 99 by 198.
        QTest::newRow("a tall picture without copies yet") << QSize() << QSize(1000, 2000) << QSize(99, 198);
        QTest::newRow("a tiny one is not enlarged below a finger's width")
            << QSize(20, 12) << QSize(20, 12) << QSize(48, 48);
        // The thumbnail is 198 by 10, so the width stays and the height is raised to the minimum
        // of 48, the same that gives the tiny picture its 48 by 48.
        QTest::newRow("a panorama keeps a usable height")
            << QSize(198, 10) << QSize(4000, 200) << QSize(198, 48);
        QTest::newRow("nothing known yet") << QSize() << QSize() << QSize(198, 148);
    }
    void pictureBoxesFollowTheirProportions() {
        QFETCH(QSize, thumb);
        QFETCH(QSize, original);
        QFETCH(QSize, box);
        im::ImImageElem image;
        // A default QSize is -1 by -1, so the rows with an unknown size hand over negative
        // numbers. boxFor() has to take these as "not known" and not calculate with them.
        image.thumb = {{}, 0, thumb.width(), thumb.height()};
        image.original = {{}, 0, original.width(), original.height()};
        QCOMPARE(chatkit::ImageBubblePainter::boxFor(image), box);
    }

    void picturesFilesAndPlacesHaveTheirBoxes() {
        FakeChatBackend backend;
        fillElements(backend);
        // Four rows, one for each message of fillElements(): picture, file, own place, the other's
        // place. The height of 1200 leaves room for them.
        const std::unique_ptr<ChatPage> page = openPage(backend, QSize(800, 1200), 4);
        QCOMPARE(page->state().history()->model().rowCount(), 4);
        QVERIFY(page->grab().toImage().save(QDir::temp().filePath(u"chatPage-elements.png"_s)));
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        // The picture's box is its thumbnail's, though the picture never arrived.
        QCOMPARE(elementBox(*view, *delegate, 0).size(), QSize(198, 132));
        const QRect file = elementBox(*view, *delegate, 1);
        // The sizes are bounds and not exact values, because text widths depend on the fonts
        // installed. The picture above has no text and can be compared exactly.
        QVERIFY2(file.width() <= 240 && file.height() >= 36,
                 qPrintable(u"%1x%2"_s.arg(file.width()).arg(file.height())));
        // The two places have the same name and differ in sender and address, so a difference in
        // height comes from the address line.
        const QRect bare = elementBox(*view, *delegate, 2);
        const QRect place = elementBox(*view, *delegate, 3);
        QVERIFY(bare.width() <= 240 && place.width() <= 240);
        // "null" is no address: one line less.
        QVERIFY(bare.height() < place.height());
        // The own place stands on the right, the other's on the left.
        QVERIFY(bare.left() > view->viewport()->width() / 2);
        // Comparing with the middle of the view tells the sides apart without knowing the margins.
        // The place on the left has to end before it, and the one on the right begins after it.
        QVERIFY(place.right() < view->viewport()->width() / 2);
    }

    void clickingAnElementOpensWhatItShows() {
        FakeChatBackend backend;
        fillElements(backend);
        const std::unique_ptr<ChatPage> page = openPage(backend, QSize(800, 1200), 4);
        QCOMPARE(page->state().history()->model().rowCount(), 4);
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        UrlCatcher browser;
        // The handler applies to the whole process and not just to this page, so it is taken away
        // again before the catcher goes out of scope. While it is set no https address reaches a
        // real browser.
        QDesktopServices::setUrlHandler(u"https"_s, &browser, "open");
        // The box is worked out afresh for every click, since elementBox() scrolls and the rows
        // may stand elsewhere each time.
        const auto click = [&](int row) {
            const QRect box = elementBox(*view, *delegate, row);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
        };
        click(0);
        QTRY_VERIFY(page->pictureViewer() && page->pictureViewer()->isVisible());
        // Closed before the next click, so the viewer does not lie over the rows that follow.
        page->pictureViewer()->close();
        // The file asks where to save it (cancelled here: nothing is downloaded).
        click(1);
        // The name is proposed exactly as the message carries it, with brackets and ending.
        QTRY_COMPARE(backend.saveProposals, QStringList{u"婚纱照报价单（最终版）2025.pdf"_s});
        QVERIFY(backend.downloads.isEmpty());
        // A place opens the marker page; an address "null" is sent as none.
        click(2);
        click(3);
        QDesktopServices::unsetUrlHandler(u"https"_s);
        // Two addresses for two places: the clicks on the picture and the file must not have
        // opened the browser.
        QCOMPARE(browser.urls.size(), 2);
        const QUrlQuery bare(browser.urls.at(0));
        QCOMPARE(browser.urls.at(0).path(), u"/uri/v1/marker"_s);
        QCOMPARE(bare.queryItemValue(u"title"_s, QUrl::FullyDecoded), u"西湖文化广场"_s);
        QCOMPARE(bare.queryItemValue(u"content"_s, QUrl::FullyDecoded), QString());
        // Coordinates are written with six decimals, latitude first: 30.2741 becomes 30.274100.
        QCOMPARE(bare.queryItemValue(u"location"_s, QUrl::FullyDecoded), u"30.274100,120.155100"_s);
        QCOMPARE(QUrlQuery(browser.urls.at(1)).queryItemValue(u"content"_s, QUrl::FullyDecoded),
                 u"浙江省杭州市拱墅区中山北路 1 号"_s);
    }

    void aSendingFileShowsHowFarItsUploadIs() {
        QTemporaryDir dir;
        const QString notes = writtenFile(dir, u"清单.txt"_s, "外景 3 套");
        QVERIFY(!notes.isEmpty());
        FakeChatBackend backend;
        backend.fill(1);
        const std::unique_ptr<ChatPage> page = openPage(backend, QSize(800, 700), 1);
        MessageHistory &history = *page->state().history();
        // Keeps the upload from finishing, so the row stays in its sending state for as long as
        // the test needs.
        backend.holdUploads = true;
        // The coroutine is started without being waited for, as it cannot finish while uploads are
        // held.
        runFor(&history, history.sendFiles({notes}));
        QTRY_COMPARE(history.model().rowCount(), 2);
        const QString id = history.model().message(1).msgID;
        // The held upload reports one half. The comparison is with an optional, because a message
        // that is not uploading has no progress at all, which is different from 0.
        QTRY_COMPARE(history.uploadProgress(id), std::optional<int>(50));
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        const QRect box = elementBox(*view, *delegate, 1);
        // The bar along the bubble's foot: the primary colour over half its width.
        const auto barShare = [&] {
            const QImage shot = view->viewport()->grab().toImage();
            const QColor primary = delegate->style().primary;
            int lit = 0, row = -1;
            // Only the foot: the file's icon above is drawn in the same colour.
            for (int y = box.bottom(); y > box.bottom() - 15 && row < 0; --y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    if (shot.pixelColor(x, y) == primary) {
                        row = y;
                        break;
                    }
                }
            }
            for (int x = box.left(); row >= 0 && x <= box.right(); ++x)
                lit += shot.pixelColor(x, row) == primary;
            return double(lit) / box.width();
        };
        const double during = barShare();
        // One half of the bar comes out at somewhat less than half of the box if the bar is inset,
        // and rounding shifts it a little, so a range is accepted.
        QVERIFY2(during > 0.3 && during < 0.6, qPrintable(QString::number(during)));
        backend.holdUploads = false;
        QTRY_COMPARE(history.model().message(1).status, im::ImMessageStatus::sent);
        // The progress is removed when the upload ends, not left at 100, so the finished message
        // is drawn without a bar.
        QVERIFY(!history.uploadProgress(id));
        view->viewport()->repaint();
        // An exact comparison of doubles is fine here: with no pixel found the result is 0 divided
        // by the width.
        QCOMPARE(barShare(), 0.0);
    }

    void aSendingPictureShowsItselfBeforeItsCopiesExist() {
        QTemporaryDir dir;
        const QString photo = dir.filePath(u"绿地.png"_s);
        // The picture has sides of 3 to 2, the same as the 198 by 132 box expected below.
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor(0x20, 0xA0, 0x40));
        QVERIFY(image.save(photo, "PNG"));
        FakeChatBackend backend;
        backend.fill(1);
        const std::unique_ptr<ChatPage> page = openPage(backend, QSize(800, 700), 1);
        MessageHistory &history = *page->state().history();
        backend.holdUploads = true;
        runFor(&history, history.sendFiles({photo}));
        QTRY_COMPARE(history.model().rowCount(), 2);
        // Waits until the progress has any value, which shows that the upload has begun and the
        // row is drawn in its sending state.
        QTRY_VERIFY(history.uploadProgress(history.model().message(1).msgID));
        auto *view = page->historyView();
        auto *delegate = static_cast<chatkit::MessageDelegate *>(view->itemDelegate());
        const QRect box = elementBox(*view, *delegate, 1);
        // No thumbnail has come from the service yet, so the size is taken from the local file:
        // 600 by 400 scaled to a width of 198 gives a height of 132.
        QCOMPARE(box.size(), QSize(198, 132));
        view->viewport()->repaint();
        const QImage shot = view->viewport()->grab().toImage();
        // Under the darkening of the upload share, the picture's own green.
        int green = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Darkening lowers all three channels by the same share, so the test looks at
                // their ratio and not at the colour itself. The fill is 32, 160, 64, and 160 is
                // more than twice either of the others; halved to 16, 80, 32 it still is.
                green += pixel.green() > 2 * pixel.red() && pixel.green() > 2 * pixel.blue();
            }
        }
        // More than half of the box must be green, 13068 of its 26136 pixels. The rest allows for
        // rounded corners and whatever the progress display draws on top.
        QVERIFY2(green > box.width() * box.height() / 2, qPrintable(QString::number(green)));
        backend.holdUploads = false;
        QTRY_COMPARE(history.model().message(1).status, im::ImMessageStatus::sent);
    }

    void droppedFilesAreAskedForThenSent() {
        QTemporaryDir dir;
        // The endings are swapped on purpose: a PNG named .txt and plain text named .jpg. The kind
        // of message therefore has to come from the contents.
        const QString photo = dir.filePath(u"照片.txt"_s);
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        QVERIFY(image.save(photo, "PNG"));
        const QString notes = writtenFile(dir, u"清单.jpg"_s, "不是图片");
        QVERIFY(!notes.isEmpty());

        FakeChatBackend backend;
        backend.fill(2);
        const std::unique_ptr<ChatPage> page = openPage(backend, QSize(800, 700), 2);
        MessageHistory &history = *page->state().history();
        QCOMPARE(history.model().rowCount(), 2);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(notes)});
        const QPoint at(400, 300);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        // The events are built and sent by hand, since a real drag would need the window system.
        // One QMimeData serves them all and has to outlive each event.
        QApplication::sendEvent(page.get(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(page->dropOverlay()->isVisible());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page.get(), &drop);
        // The overlay disappears with the drop itself and does not wait for the answer to the
        // question.
        QVERIFY(!page->dropOverlay()->isVisible());
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->window()->findChild<ConfirmDialog *>()) && dialog->isVisible());
        QVERIFY(dialog->textLabel()->text().contains(u"照片.txt"_s));
        QVERIFY(dialog->textLabel()->text().contains(u"清单.jpg"_s));
        // Nothing may be sent while the question is open; the two rows are still the ones filled
        // in.
        QCOMPARE(history.model().rowCount(), 2);
        dialog->confirmButton()->click();
        QTRY_COMPARE(history.model().rowCount(), 4);
        QTRY_COMPARE(history.model().message(3).status, im::ImMessageStatus::sent);
        // The files arrive in the order they were dropped. The PNG named .txt is sent as an image,
        // and the text named .jpg as a file.
        QCOMPARE(history.model().message(2).elemType, im::ImElemType::image);
        QCOMPARE(history.model().message(3).elemType, im::ImElemType::file);

        // Dropped on the input field, files are sent too, not typed in as their paths.
        QWidget *field = page->input()->editor()->viewport();
        QDragEnterEvent onField(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(field, &onField);
        QVERIFY(onField.isAccepted());
        QDropEvent dropOnField(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(field, &dropOnField);
        QTRY_VERIFY((dialog = page->window()->findChild<ConfirmDialog *>()) && dialog->isVisible());
        QCOMPARE(page->input()->text(), QString());
        dialog->cancelButton()->click();
        QTRY_VERIFY(!page->window()->findChild<ConfirmDialog *>());
        // Gives a wrongly started send the time to show up before the rows are counted.
        QTest::qWait(20);
        QCOMPARE(history.model().rowCount(), 4);

        // Dragging away leaves nothing behind.
        QDragEnterEvent again(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page.get(), &again);
        QDragLeaveEvent leave;
        QApplication::sendEvent(page.get(), &leave);
        // A drag that leaves gives no drop event, so the overlay has to be hidden on leaving as
        // well.
        QVERIFY(!page->dropOverlay()->isVisible());
    }

    // The question names the conversation the files were dropped on: when another one is opened
    // meanwhile (a notification, a link), "发送" sends them nowhere else.
    void droppedFilesGoOnlyWhereTheQuestionSaid() {
        QTemporaryDir dir;
        const QString notes = writtenFile(dir, u"清单.txt"_s, "三月的单子");
        QVERIFY(!notes.isEmpty());

        FakeChatBackend backend;
        backend.fill(2);
        const std::unique_ptr<ChatPage> page = openPage(backend, QSize(800, 700), 2);
        // Calls the page directly, because the drag events are covered by the test above and this
        // one is about the time after the drop.
        page->sendDroppedFiles({notes});
        ConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->window()->findChild<ConfirmDialog *>()) && dialog->isVisible());
        QVERIFY(dialog->textLabel()->text().contains(u"小林"_s));
        // The question stays open while the conversation changes underneath it. Its text still
        // names 小林, while the page already shows the group.
        page->setConversation(group());
        QTRY_VERIFY(page->state().history()->isGroup());
        dialog->confirmButton()->click();
        QTRY_VERIFY(!page->window()->findChild<ConfirmDialog *>());
        // The test has to prove that something does not happen, and there is no condition to wait
        // for. The pause gives a send to the wrong place the chance to appear.
        QTest::qWait(50);
        QCOMPARE(backend.sentTo, QStringList());
        // Uploads are counted as well as messages, since a file could be uploaded before any
        // message is sent.
        QCOMPARE(backend.uploads, 0);
    }

private:
    // The page on `backend`'s conversation, once its first `rows` are in and laid out.
    // The page over `backend`, shown at `size` on `conversation`; its history fills on its own.
    std::unique_ptr<ChatPage> showPage(FakeChatBackend &backend, QSize size,
                                       const im::ImConversation &conversation) {
        // Size and conversation are set before the page is shown, so its first visible layout
        // already has the requested width. The page is returned while its history is still
        // loading, and callers have to wait for the rows they need.
        std::unique_ptr<ChatPage> page(createChatPage(backend, false, *m_cache, [] {}));
        page->resize(size);
        page->setConversation(conversation);
        page->show();
        return page;
    }
    // Builds on showPage() for tests that need the rows laid out from the start; the conversation
    // is the one-to-one chat in every case.
    std::unique_ptr<ChatPage> openPage(FakeChatBackend &backend, QSize size, int rows) {
        std::unique_ptr<ChatPage> page = showPage(backend, size, peer());
        // The caller checks the rows; a page that never fills fails there.
        (void)QTest::qWaitFor([&] { return page->state().history()->model().rowCount() == rows; });
        // Lets the layout and the scroll to the newest end after opening settle, so that positions
        // read by the caller stay valid.
        QTest::qWait(80);
        return page;
    }

    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    // Declared last and so destroyed first: the cache holds a pointer to the network manager and
    // uses the folder, and both have to outlive it.
    std::unique_ptr<NetworkImageCache> m_cache;
};

// Two classes in this source file carry Q_OBJECT, so the moc include below has to stay after both
// of their definitions.
TW_TEST_WIDGETS_MAIN(ChatPageTest)
#include "tst_chatPage.moc"
