/*
 * Drives a MessageHistory against a fake chat backend and checks three things: the rows in its
 * model, its return values and signals, and the calls and toasts the backend recorded. A typical
 * test seeds the backend, builds a history for the peer conversation, waits for open() through
 * run(), then pages, sends, saves or emits backend signals and compares. Seeding comes before
 * open(), because that call loads the newest page. Switches on the backend, such as failSends, are
 * flipped between steps to make the next call fail or succeed. Rules that depend on age read a
 * manual clock, which is installed around each test.
 */
#include "provider/chat/messageHistory.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"
#include "utils/clock.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The conversation each history here is opened on. Its userID is what the backend records in
// sentTo when a message goes to it.
im::ImConversation peerConversation() {
    im::ImConversation conversation;
    conversation.conversationID = u"c2c_txim2"_s;
    conversation.type = im::ImConversationType::c2c;
    conversation.userID = u"txim2"_s;
    return conversation;
}

// Serves only as a forwarding target; no history is opened on it, so a copy sent here adds no row
// to the model under test.
im::ImConversation groupConversation() {
    im::ImConversation group;
    group.conversationID = u"group_g1"_s;
    group.type = im::ImConversationType::group;
    group.groupID = u"g1"_s;
    return group;
}

// Files as a user drops them: a photo, a photo named like a text, a text named like a photo, an
// empty file, and files one byte over the service's limits for pictures and for files.
QString fixture(const QTemporaryDir &dir, const QString &kind) {
    // The kind is both the recipe and the file name: its prefix picks the content, "huge" anywhere
    // in it picks the size, and the extension has no influence on either.
    const QString path = dir.filePath(kind);
    QFile file(path);
    // WriteOnly creates the file, so a kind with neither prefix, such as "empty.txt", stays at
    // zero bytes. An empty path is returned if the file cannot be created.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    if (kind.startsWith(u"photo"_s)) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The format is given explicitly, so the bytes are JPEG even when the file is called
        // photo.txt or photo-c.png.
        image.save(&buffer, "JPEG");
        file.write(buffer.data());
        // The real content is written first and the file is then stretched with zero bytes. Its
        // beginning still looks like a photo, so only its size can be the reason for a refusal.
        if (kind.contains(u"huge"_s))
            file.resize(im::ImLimits::maxImageBytes + 1);
    } else if (kind.startsWith(u"notes"_s)) {
        file.write("收据明细\n第二行\n");
        if (kind.contains(u"huge"_s))
            file.resize(im::ImLimits::maxFileBytes + 1);
    }
    return path;
}

// Lets a plain test function wait for a coroutine: waitFor runs an event loop until the task is
// done and hands back its result. Signals and timers are therefore still delivered during the
// wait. The task is moved in, as it has a single owner.
template <typename T> T run(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace

// Qt Test calls the private slots by name and runs a test once for each row of its _data function.
// One object serves them all, so the only member, the clock, is shared between tests.
class MessageHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well as each plain test. The clock keeps the time an earlier
    // test set, so a test that depends on the time must call setNow itself.
    void init() { Clock::install(&m_clock); }
    // Uninstalls the clock again, so no pointer to m_clock stays behind once this object is gone.
    void cleanup() { Clock::install(nullptr); }

    void pagesTwentyThenForty();
    void jumpsLoadOlderPagesOrGiveUp_data();
    void jumpsLoadOlderPagesOrGiveUp();
    void aFailedSendStaysAndResendsUnderItsId();
    void reEditOnlyWithinTheWindow_data();
    void reEditOnlyWithinTheWindow();
    void revokedNoticeNamesTheSender();
    void reactionsRetryUpToFiveAttempts_data();
    void reactionsRetryUpToFiveAttempts();
    void readStatusFollowsThePeer();
    void hiddenServiceMessagesAndTyping();
    void forwardSendsACopyToEachTarget();
    void aPlaceIsForwardedAsAPlaceAPictureNotAtAll();
    void onlineOnlyMessagesAreNeverListed();
    void droppedFilesGoByWhatTheyHold_data();
    void droppedFilesGoByWhatTheyHold();
    void aFailedUploadStaysFailedAndResendsOnce();
    void savingAFile_data();
    void savingAFile();

private:
    ManualClock m_clock;
};

void MessageHistoryTest::pagesTwentyThenForty() {
    FakeChatBackend backend;
    // Stores messages with sequences 1 to 75. The tests rely on the pattern that fill() gives
    // them: id "s" and text "m" followed by the sequence, and a timestamp of 1'700'000'000 plus
    // the sequence.
    backend.fill(75);
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    QCOMPARE(history.model().rowCount(), 20);
    // The first page holds the newest 20 of 75, which are 56 to 75.
    QCOMPARE(history.model().oldestSequenced()->seq, 56);
    QVERIFY(run(history.loadOlder()));
    // The second page asks for 40 and gets 16 to 55, making 60 rows and leaving 15 in the backend.
    QCOMPARE(history.model().rowCount(), 60);
    QVERIFY(history.hasOlder());
    QVERIFY(run(history.loadOlder()));
    QCOMPARE(history.model().rowCount(), 75);
    // The third page asked for 40 and got only the remaining 15, so the history knows that it has
    // reached the beginning.
    QVERIFY(!history.hasOlder());
    QVERIFY(!run(history.loadOlder()));
    // Only three requests for four loads: once nothing older is left, loadOlder() returns false
    // without asking the backend.
    QCOMPARE(backend.historyCounts, (QList<int>{20, 40, 40}));
    // Older pages must go in above the rows already there, in ascending order and with no gap or
    // duplicate where pages meet.
    for (int row = 0; row < 75; ++row)
        QCOMPARE(history.model().message(row).seq, row + 1);
}

void MessageHistoryTest::jumpsLoadOlderPagesOrGiveUp_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("historyCalls");
    // open() loads 11 to 30, so 25 is already listed and the one call counted is the one made by
    // open() itself.
    QTest::newRow("loaded already") << 30 << qint64(25) << true << 1;
    // open() loads 181 to 200, then pages of 40 reach down to 141, 101 and 61. The third of these
    // contains 100, which makes four calls.
    QTest::newRow("three older pages away") << 200 << qint64(100) << true << 4;
    // After 11 to 30 the next page brings 1 to 10 and is the last one, so the search ends after
    // two calls instead of asking on.
    QTest::newRow("older than the oldest message") << 30 << qint64(0) << false << 2;
    // Paging only leads to older messages, so a target above the newest sequence is given up
    // without a further request.
    QTest::newRow("newer than anything") << 30 << qint64(31) << false << 1;
}

void MessageHistoryTest::jumpsLoadOlderPagesOrGiveUp() {
    QFETCH(int, stored);
    QFETCH(qint64, target);
    QFETCH(bool, found);
    QFETCH(int, historyCalls);

    FakeChatBackend backend;
    backend.fill(stored);
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    // An empty optional means that the message was not found; otherwise it holds the message's id,
    // from which the row can be looked up.
    const std::optional<QString> bySeq = run(history.locateSeq(target));
    QCOMPARE(bySeq.has_value(), found);
    QCOMPARE(backend.historyCalls, historyCalls);
    if (found) {
        QCOMPARE(*bySeq, u"s%1"_s.arg(target));
        QVERIFY(backend.toasts.isEmpty());
    } else {
        // Giving up is reported as an ordinary toast, not as an error toast, and just once however
        // many pages were tried.
        QCOMPARE(backend.toasts, QStringList{u"无法定位到原消息"_s});
    }
    // By the message itself: the same, found by time and id.
    if (found) {
        const std::optional<QString> byMessage =
            run(history.locateMessage(1'700'000'000 + target, u"s%1"_s.arg(target)));
        QCOMPARE(byMessage, bySeq);
    }
}

void MessageHistoryTest::aFailedSendStaysAndResendsUnderItsId() {
    FakeChatBackend backend;
    backend.fill(3);
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    backend.failSends = true;
    // sendText() reports the failure through its result, yet the message must already be listed,
    // or there would be nothing to resend.
    QVERIFY(!run(history.sendText(u"在吗"_s)));
    QCOMPARE(history.model().rowCount(), 4);
    // Takes a copy, since the model changes below and the id is still needed afterwards.
    const im::ImMessage failed = history.model().message(3);
    QCOMPARE(failed.status, im::ImMessageStatus::failed);
    QCOMPARE(failed.text, u"在吗"_s);
    QVERIFY(failed.isSelf);
    // A later message from the peer does not push the failed one out of the newest end.
    Q_EMIT backend.messageReceived(backend.storedMessage(4, u"txim2"_s, u"x"_s));
    // The peer's message takes row 3, behind the three stored ones, and the failed one moves from
    // row 3 to row 4.
    QCOMPARE(history.model().rowOf(failed.msgID), 4);

    backend.failSends = false;
    QVERIFY(run(history.resend(failed.msgID)));
    // The backend records failed attempts too, so two equal ids show that the resend reused the id
    // and did not create a second message.
    QCOMPARE(backend.sentIds, (QStringList{failed.msgID, failed.msgID}));
    // Three stored, one from the peer and the resent one: the resend updated its row in place.
    QCOMPARE(history.model().rowCount(), 5);
    const im::ImMessage sent = history.model().message(history.model().rowOf(failed.msgID));
    QCOMPARE(sent.status, im::ImMessageStatus::sent);
    QVERIFY(sent.seq > 0);
    // The service's event for the same message changes nothing.
    Q_EMIT backend.messageReceived(sent);
    // The event carries an id that is already listed, so it must not add a sixth row.
    QCOMPARE(history.model().rowCount(), 5);
}

void MessageHistoryTest::reEditOnlyWithinTheWindow_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("offers");
    QTest::addColumn<QString>("notice");
    // The window is open below 120 s only. The notice ends in a comma when re-editing is offered
    // and has none otherwise.
    QTest::newRow("119 s") << qint64(119'000) << true << true << u"您撤回了一条消息，"_s;
    // 119.2 s rounds up to 120.
    QTest::newRow("119.2 s") << qint64(119'200) << true << false << u"您撤回了一条消息"_s;
    QTest::newRow("120 s") << qint64(120'000) << true << false << u"您撤回了一条消息"_s;
    // Five seconds is well inside the window, so here the element type alone rules out re-editing.
    QTest::newRow("not a text message") << qint64(5'000) << false << false << u"您撤回了一条消息"_s;
}

void MessageHistoryTest::reEditOnlyWithinTheWindow() {
    QFETCH(qint64, ageMs);
    QFETCH(bool, text);
    QFETCH(bool, offers);
    QFETCH(QString, notice);

    FakeChatBackend backend;
    MessageHistory history(backend, peerConversation(), false);
    im::ImMessage message = backend.storedMessage(1, backend.self, u"原话"_s);
    if (!text)
        message.elemType = im::ImElemType::custom;
    message.status = im::ImMessageStatus::revoked;
    // Message timestamps are whole seconds, so the age is added in milliseconds to keep the
    // fraction in 119.2 s. The clock is set before revokedNotice(), which judges the age at the
    // moment of the call.
    m_clock.setNow(QDateTime::fromSecsSinceEpoch(message.timestamp).addMSecs(ageMs));
    const MessageHistory::RevokedNotice shown = history.revokedNotice(message);
    QCOMPARE(shown.offersReEdit, offers);
    QCOMPARE(shown.text, notice);
}

void MessageHistoryTest::revokedNoticeNamesTheSender() {
    FakeChatBackend backend;
    MessageHistory history(backend, peerConversation(), false);
    im::ImMessage message = backend.storedMessage(1, u"txim2"_s, u"x"_s);
    message.nickName = u"小林"_s;
    QCOMPARE(history.revokedNotice(message).text, u"小林撤回了一条消息"_s);
    // Without a nickname the notice falls back to the sender's user id.
    message.nickName.clear();
    QCOMPARE(history.revokedNotice(message).text, u"txim2撤回了一条消息"_s);

    // Revoking an own message keeps its text for "重新编辑".
    backend.fill(2);
    // Message s1 is one of the user's own and has the timestamp 1'700'000'001, so at this time it
    // is 30 s old and can still be re-edited.
    m_clock.setNow(QDateTime::fromSecsSinceEpoch(1'700'000'001).addSecs(30));
    QVERIFY(run(history.open()));
    QVERIFY(run(history.revoke(u"s1"_s)));
    const im::ImMessage revoked = history.model().message(history.model().rowOf(u"s1"_s));
    QCOMPARE(revoked.status, im::ImMessageStatus::revoked);
    QVERIFY(history.revokedNotice(revoked).offersReEdit);
    // The text must be kept when the message is revoked, as this is where the editor gets it back
    // from.
    QCOMPARE(history.reEditText(u"s1"_s), u"m1"_s);
}

void MessageHistoryTest::reactionsRetryUpToFiveAttempts_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("calls");
    QTest::newRow("first attempt") << 0 << true << 1;
    QTest::newRow("third attempt") << 2 << true << 3;
    // The limit counts attempts, not retries: after four failures the fifth call succeeds. In
    // general the number of calls is the failures plus one, capped at five.
    QTest::newRow("fifth attempt") << 4 << true << 5;
    // Nine failures outlast the limit, so toggleReaction() gives up and returns false after the
    // fifth call.
    QTest::newRow("never") << 9 << false << 5;
}

void MessageHistoryTest::reactionsRetryUpToFiveAttempts() {
    QFETCH(int, failures);
    QFETCH(bool, applied);
    QFETCH(int, calls);

    FakeChatBackend backend;
    backend.fill(1);
    backend.reactionFailuresLeft = failures;
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    QCOMPARE(run(history.toggleReaction(u"s1"_s, u"👍"_s)), applied);
    QCOMPARE(backend.reactionCalls, calls);
}

void MessageHistoryTest::readStatusFollowsThePeer() {
    FakeChatBackend backend;
    backend.fill(4); // 1 and 3 are own
    backend.peerRead = false;
    // The last argument switches the read status on; the other tests pass false.
    MessageHistory history(backend, peerConversation(), true);
    QVERIFY(run(history.open()));
    // Looks the message up in the model on each call, so it sees changes made by a receipt. The id
    // must be listed, because rowOf() gives -1 for an unknown one.
    auto status = [&](const QString &id) {
        return history.readStatus(history.model().message(history.model().rowOf(id)));
    };
    QCOMPARE(status(u"s3"_s), u"未读"_s);
    QCOMPARE(status(u"s2"_s), QString()); // the peer's own message
    // The receipt reaches up to 2, so it covers the user's message s1 but not s3, which stays
    // unread.
    Q_EMIT backend.readReceiptReceived({u"c2c_txim2"_s, u"txim2"_s, 2});
    QCOMPARE(status(u"s1"_s), u"已读"_s);
    QCOMPARE(status(u"s3"_s), u"未读"_s);

    MessageHistory hidden(backend, peerConversation(), false);
    QVERIFY(run(hidden.open()));
    // Row 0 is s1, an own message that would have a status, so the empty text comes from the
    // switch alone.
    QCOMPARE(hidden.readStatus(hidden.model().message(0)), QString());
}

void MessageHistoryTest::hiddenServiceMessagesAndTyping() {
    FakeChatBackend backend;
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    QSignalSpy typing(&history, &MessageHistory::peerTyping);
    im::ImMessage notice = backend.storedMessage(1, u"txim2"_s, {});
    notice.elemType = im::ImElemType::custom;
    // A typing notice is an ordinary custom message whose JSON has "typing" as its src. It must
    // raise the signal without becoming a row.
    notice.customData = uR"({"customerServicePlugin":0,"src":"typing"})"_s;
    Q_EMIT backend.messageReceived(notice);
    QCOMPARE(history.model().rowCount(), 0);
    im::ImMessage hiddenOne = backend.storedMessage(2, u"txim2"_s, {});
    hiddenOne.elemType = im::ImElemType::custom;
    // The "invisible" flag keeps this message out of the list, though it is not a typing notice.
    hiddenOne.customData = uR"({"customerServicePlugin":0,"src":"21","invisible":true})"_s;
    Q_EMIT backend.messageReceived(hiddenOne);
    QCOMPARE(history.model().rowCount(), 0);
    Q_EMIT backend.messageReceived(backend.storedMessage(3, u"txim2"_s, u"您好"_s));
    QCOMPARE(history.model().rowCount(), 1);
    // Three messages cause two signals, true and then false, so the typing state has ended by the
    // time the peer's text is listed.
    QCOMPARE(typing.size(), 2);
    QCOMPARE(typing.at(0).at(0).toBool(), true);
    QCOMPARE(typing.at(1).at(0).toBool(), false);
    // Another conversation's message is not this history's.
    im::ImMessage elsewhere = backend.storedMessage(4, u"txim3"_s, u"x"_s);
    elsewhere.conversationID = u"c2c_txim3"_s;
    Q_EMIT backend.messageReceived(elsewhere);
    QCOMPARE(history.model().rowCount(), 1);
}

void MessageHistoryTest::forwardSendsACopyToEachTarget() {
    FakeChatBackend backend;
    backend.fill(2);
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    const im::ImConversation group = groupConversation();
    QVERIFY(run(history.forward(u"s2"_s, {group, peerConversation()})));
    // One send for each target, in the order given, addressed by group id for a group and by user
    // id for a peer.
    QCOMPARE(backend.sentTo, (QStringList{u"g1"_s, u"txim2"_s}));
    // Fresh ids: a copy is a new message, never the original sent again.
    QVERIFY(!backend.sentIds.contains(u"s2"_s));
    QCOMPARE(backend.stored.last().text, u"m2"_s);
    // Forwarded into the open conversation, the copy shows at once.
    QCOMPARE(history.model().rowCount(), 3);
    backend.failSends = true;
    // A target that fails makes the whole forward return false and shows an error toast.
    QVERIFY(!run(history.forward(u"s1"_s, {group})));
    QCOMPARE(backend.errorToasts, QStringList{u"发送消息失败"_s});
}

void MessageHistoryTest::aPlaceIsForwardedAsAPlaceAPictureNotAtAll() {
    FakeChatBackend backend;
    im::ImMessage place = backend.storedMessage(1, u"txim2"_s, {});
    place.elemType = im::ImElemType::location;
    place.locationElem = {u"西湖文化广场/////null"_s, 30.27, 120.16};
    im::ImMessage picture = backend.storedMessage(2, u"txim2"_s, {});
    picture.elemType = im::ImElemType::image;
    picture.imageElem.fileID = u"p1"_s;
    // Replaces the stored list before open(), so the place becomes row 0 and the picture row 1.
    backend.stored = {place, picture};
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    const im::ImConversation group = groupConversation();
    QVERIFY(run(history.forward(u"s1"_s, {group})));
    QCOMPARE(backend.stored.last().elemType, im::ImElemType::location);
    // The description must arrive unchanged, including the slashes and the trailing "null" after
    // the name.
    QCOMPARE(backend.stored.last().locationElem.desc, place.locationElem.desc);
    QCOMPARE(backend.stored.last().locationElem.latitude, 30.27);
    // Someone else's upload cannot be sent on: never offered, never sent as something else.
    QVERIFY(!MessageHistory::isForwardable(history.model().message(1)));
    QVERIFY(!run(history.forward(u"s2"_s, {group})));
    // Only the place was sent; the refused picture never reached the backend.
    QCOMPARE(backend.sentIds.size(), 1);
}

void MessageHistoryTest::onlineOnlyMessagesAreNeverListed() {
    FakeChatBackend backend;
    backend.fill(2);
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    // The spies are created after open(), so they count only what the two messages below cause.
    QSignalSpy typing(&history, &MessageHistory::peerTyping);
    QSignalSpy arrived(&history, &MessageHistory::messageArrived);
    // A typing notice as the service sends it: no sequence, only to whoever is online.
    im::ImMessage notice = backend.storedMessage(0, u"txim2"_s, {});
    notice.msgID = u"online1"_s;
    notice.onlineOnly = true;
    notice.elemType = im::ImElemType::custom;
    notice.customData = uR"({"customerServicePlugin":0,"src":"typing"})"_s;
    Q_EMIT backend.messageReceived(notice);
    // Any other online-only message is not listed either, and does not end the typing notice.
    im::ImMessage onlineText = backend.storedMessage(0, u"txim2"_s, u"正在看图"_s);
    onlineText.msgID = u"online2"_s;
    onlineText.onlineOnly = true;
    Q_EMIT backend.messageReceived(onlineText);
    QCOMPARE(history.model().rowCount(), 2);
    QCOMPARE(history.model().rowOf(u"online1"_s), -1);
    QCOMPARE(history.model().rowOf(u"online2"_s), -1);
    // Just the one true: unlike a listed text from the peer, the online-only text sends no false
    // after it.
    QCOMPARE(typing.size(), 1);
    QCOMPARE(typing.at(0).at(0).toBool(), true);
    // messageArrived is not raised for either message, so whatever listens to it never hears of
    // messages that have no row.
    QCOMPARE(arrived.size(), 0);
}

void MessageHistoryTest::droppedFilesGoByWhatTheyHold_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("kinds"); // the element types of the messages, in order
    QTest::addColumn<QStringList>("sentNames");
    QTest::addColumn<int>("refusals");
    const int image = int(im::ImElemType::image);
    const int file = int(im::ImElemType::file);
    QTest::newRow("a photo named .txt is a picture")
        << QStringList{u"photo.txt"_s} << QList<int>{image} << QStringList{u"photo.txt"_s} << 0;
    QTest::newRow("a text named .jpg is a file")
        << QStringList{u"notes.jpg"_s} << QList<int>{file} << QStringList{u"notes.jpg"_s} << 0;
    QTest::newRow("a picture over 10 MB is refused")
        << QStringList{u"photo-huge.jpg"_s} << QList<int>{} << QStringList{} << 1;
    QTest::newRow("a file over 20 MB is refused")
        << QStringList{u"notes-huge.txt"_s} << QList<int>{} << QStringList{} << 1;
    QTest::newRow("an empty file is refused")
        << QStringList{u"empty.txt"_s} << QList<int>{} << QStringList{} << 1;
    // The refused file is third of four. The ones after it must still go out, so a refusal skips
    // one file and does not stop the batch.
    QTest::newRow("several go in their order, the refused one left out")
        << QStringList{u"photo-a.jpg"_s, u"notes-b.pdf"_s, u"photo-huge.png"_s, u"photo-c.png"_s}
        << QList<int>{image, file, image} << QStringList{u"photo-a.jpg"_s, u"notes-b.pdf"_s, u"photo-c.png"_s}
        << 1;
}

void MessageHistoryTest::droppedFilesGoByWhatTheyHold() {
    QFETCH(QStringList, files);
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, sentNames);
    QFETCH(int, refusals);
    QTemporaryDir dir;
    QStringList paths;
    for (const QString &name : std::as_const(files))
        paths.append(fixture(dir, name));
    FakeChatBackend backend;
    backend.fill(1);
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    // The result is true only if no file was refused. In the mixed row it is false although three
    // files were sent.
    QCOMPARE(run(history.sendFiles(paths)), refusals == 0);
    QCOMPARE(backend.errorToasts.size(), refusals);
    for (const QString &toast : std::as_const(backend.errorToasts))
        QVERIFY2(toast.contains(u"无法发送"_s) && toast.contains(u"「"_s), qPrintable(toast));
    // Nothing refused was uploaded or listed.
    QCOMPARE(backend.uploads, kinds.size());
    // The extra one is the message seeded by fill(1), which is also why the loops below start at
    // row 1.
    QCOMPARE(history.model().rowCount(), 1 + kinds.size());
    QList<int> listedKinds;
    QStringList listedNames;
    for (int row = 1; row < history.model().rowCount(); ++row) {
        const im::ImMessage &message = history.model().message(row);
        QCOMPARE(message.status, im::ImMessageStatus::sent);
        listedKinds.append(int(message.elemType));
        listedNames.append(message.elemType == im::ImElemType::image ? message.imageElem.fileName
                                                                     : message.fileElem.fileName);
        // A picture's row knows its proportions before the service's copies exist.
        if (message.elemType == im::ImElemType::image)
            QCOMPARE(QSize(message.imageElem.original.width, message.imageElem.original.height),
                     QSize(300, 200));
    }
    QCOMPARE(listedKinds, kinds);
    QCOMPARE(listedNames, sentNames);
    // The service got them in the same order.
    QStringList sentOrder;
    // Skips the seeded message, so only what sendFiles() sent is compared with the listed order.
    for (const im::ImMessage &message : std::as_const(backend.stored).mid(1))
        sentOrder.append(message.msgID);
    QStringList listedOrder;
    for (int row = 1; row < history.model().rowCount(); ++row)
        listedOrder.append(history.model().message(row).msgID);
    QCOMPARE(sentOrder, listedOrder);
}

void MessageHistoryTest::aFailedUploadStaysFailedAndResendsOnce() {
    // The resend uploads a second time, so the folder, which is deleted along with this object,
    // has to last until the end of the test.
    QTemporaryDir dir;
    FakeChatBackend backend;
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    QList<std::optional<int>> progress;
    // The signal carries only the id; the value is read back inside the handler, so the list shows
    // what uploadProgress() returned at each change. An empty value means that no upload is
    // running.
    connect(&history, &MessageHistory::uploadProgressChanged, &history,
            [&](const QString &msgID) { progress.append(history.uploadProgress(msgID)); });
    backend.failUploads = true;
    QVERIFY(!run(history.sendFiles({fixture(dir, u"photo.jpg"_s)})));
    QCOMPARE(history.model().rowCount(), 1);
    const im::ImMessage failed = history.model().message(0);
    QCOMPARE(failed.status, im::ImMessageStatus::failed);
    QCOMPARE(failed.elemType, im::ImElemType::image);
    // Shown from the start of the upload to its end, then gone.
    QCOMPARE(progress, (QList<std::optional<int>>{0, 50, std::nullopt}));
    QVERIFY(!history.uploadProgress(failed.msgID));

    backend.failUploads = false;
    QVERIFY(run(history.resend(failed.msgID)));
    // The failed upload counts as an attempt under the same id, so the id appears twice.
    QCOMPARE(backend.sentIds, (QStringList{failed.msgID, failed.msgID}));
    QCOMPARE(history.model().rowCount(), 1);
    QCOMPARE(history.model().message(0).status, im::ImMessageStatus::sent);
    // The failed attempt left nothing in the backend, so there is exactly one stored message after
    // two uploads.
    QCOMPARE(backend.stored.size(), 1);
    QCOMPARE(backend.uploads, 2);
}

void MessageHistoryTest::savingAFile_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("answer"); // the save dialog's choice; empty: cancelled
    QTest::addColumn<bool>("downloadSucceeds");
    QTest::addColumn<QString>("proposed"); // empty: the dialog is not opened
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("errorToast");
    const QString url = u"https://127.0.0.1:9/chatfiles/abc"_s;
    const QString target = u"/tmp/saved.pdf"_s;
    QTest::newRow("saved") << url << u"报价单.pdf"_s << target << true << u"报价单.pdf"_s << u"文件已保存"_s
                           << QString();
    QTest::newRow("folders in the name are not proposed")
        << url << u"../../报价单.pdf"_s << target << true << u"报价单.pdf"_s << u"文件已保存"_s << QString();
    // A cancelled dialog was opened, so it has a proposal, but it leads to no download and no
    // toast of either kind.
    QTest::newRow("cancelled") << url << u"a.pdf"_s << QString() << true << u"a.pdf"_s << QString()
                               << QString();
    QTest::newRow("download fails") << url << u"a.pdf"_s << target << false << u"a.pdf"_s << QString()
                                    << u"文件下载失败，请稍后再试"_s;
    // The address is checked before anything is shown: no dialog, no download and no toast, and
    // saveFile() returns false.
    QTest::newRow("not https") << u"http://127.0.0.1:9/chatfiles/abc"_s << u"a.pdf"_s << target << true
                               << QString() << QString() << QString();
}

void MessageHistoryTest::savingAFile() {
    QFETCH(QString, url);
    QFETCH(QString, fileName);
    QFETCH(QString, answer);
    QFETCH(bool, downloadSucceeds);
    QFETCH(QString, proposed);
    QFETCH(QString, toast);
    QFETCH(QString, errorToast);
    FakeChatBackend backend;
    im::ImMessage file = backend.storedMessage(1, u"txim2"_s, {});
    file.elemType = im::ImElemType::file;
    file.fileElem.fileName = fileName;
    file.fileElem.fileSize = 2048;
    file.fileElem.url = url;
    backend.stored.append(file);
    // An empty answer leaves the backend's own default in place, which stands for a cancelled
    // dialog.
    if (!answer.isEmpty())
        backend.saveAnswer = answer;
    backend.downloadSucceeds = downloadSucceeds;
    MessageHistory history(backend, peerConversation(), false);
    QVERIFY(run(history.open()));
    const bool saved = run(history.saveFile(file.msgID));
    // The success toast and a true result go together, so the expected result is derived from the
    // toast column.
    QCOMPARE(saved, !toast.isEmpty());
    QCOMPARE(backend.saveProposals, proposed.isEmpty() ? QStringList() : QStringList{proposed});
    // A download is expected whenever the dialog was opened and answered, including in the row
    // where it then fails.
    if (!answer.isEmpty() && !proposed.isEmpty()) {
        QCOMPARE(backend.downloads.size(), 1);
        QCOMPARE(backend.downloads.first().first, QUrl(url));
        // The file goes to the path the user chose, not to the proposed name.
        QCOMPARE(backend.downloads.first().second, answer);
    } else {
        QVERIFY(backend.downloads.isEmpty());
    }
    QCOMPARE(backend.toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
    QCOMPARE(backend.errorToasts, errorToast.isEmpty() ? QStringList() : QStringList{errorToast});
}

// Q_OBJECT is used in a source file here, so the generated moc code has to be included below the
// class it refers to.
TW_TEST_GUILESS_MAIN(MessageHistoryTest)
#include "tst_messageHistory.moc"
