/*
 * Checks that a chat message list keeps its rows in order and that a highlight blink steps through
 * its phases. Sequenced messages stand in ascending seq order and unsent ones, with seq 0, follow
 * at the newest end. The tests feed rows in through prependOlder and upsert, then read back rows,
 * signals and revisions. Each test builds its own model, so no state passes between them.
 */
#include "chatkit/core/highlightBlink.h"
#include "chatkit/core/messageListModel.h"

#include "testEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Giving an id yields the sequenced form of a message that was already listed under that id, which
// is how a pending row gets its number in the tests. Otherwise the id follows seq, so 27 becomes
// "m27".
im::ImMessage numbered(qint64 seq, const QString &id = {}) {
    im::ImMessage message;
    message.msgID = id.isEmpty() ? u"m%1"_s.arg(seq) : id;
    message.seq = seq;
    message.timestamp = 1000 + seq;
    message.status = im::ImMessageStatus::sent;
    message.text = u"t%1"_s.arg(seq);
    return message;
}

// seq is left unset and reads back as 0, so a plain sort by seq would put this row first, not
// last.
im::ImMessage pending(const QString &id) {
    im::ImMessage message;
    message.msgID = id;
    message.isSelf = true;
    message.status = im::ImMessageStatus::sending;
    return message;
}

QList<qint64> seqs(const chatkit::MessageListModel &model) {
    QList<qint64> all;
    for (const im::ImMessage &message : model.messages())
        all.append(message.seq);
    return all;
}

} // namespace

class MessageListModelTest : public QObject {
    Q_OBJECT
private slots:
    void olderPagesGoInFrontOnceEach();
    void eventsArePlacedBySequence();
    void aSentMessageMovesFromThePendingEnd();
    void changesMoveTheRevisionOn();
    void blinkLightsThreeTimes();
};

void MessageListModelTest::olderPagesGoInFrontOnceEach() {
    chatkit::MessageListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QCOMPARE(model.prependOlder({numbered(30), numbered(29), numbered(28)}), 3);
    // An older page that overlaps what is loaded, newest first as the service sends it.
    QCOMPARE(model.prependOlder({numbered(28), numbered(27), numbered(26), numbered(26)}), 2);
    QCOMPARE(seqs(model), (QList<qint64>{26, 27, 28, 29, 30}));
    // The overlapping page adds only 26 and 27, announced as one insert of rows 0 to 1; the known
    // 28 and the repeated 26 add nothing.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.last().at(1).toInt(), 0);
    QCOMPARE(inserted.last().at(2).toInt(), 1);
    QCOMPARE(model.oldestSequenced()->seq, 26);
    QCOMPARE(model.rowOfSeq(29), 3);
    QCOMPARE(model.rowOfSeq(31), -1);
    QCOMPARE(model.rowOf(u"m27"_s), 1);
    // A page holding a message newer than the oldest (it arrived meanwhile) still lands in order.
    QCOMPARE(model.prependOlder({numbered(25), numbered(32)}), 2);
    QCOMPARE(seqs(model), (QList<qint64>{25, 26, 27, 28, 29, 30, 32}));
    QCOMPARE(model.rowOf(u"m32"_s), 6);
}

void MessageListModelTest::eventsArePlacedBySequence() {
    chatkit::MessageListModel model;
    model.prependOlder({numbered(10), numbered(12)});
    model.upsert(pending(u"local"_s));
    // upsert returns the row it used: 13 lands after 10 and 12 at row 2 and pushes the pending
    // message to row 3.
    QCOMPARE(model.upsert(numbered(13)), 2);
    QCOMPARE(model.upsert(numbered(11)), 1);
    // A repeated event replaces the row, never adds one.
    QCOMPARE(model.upsert(numbered(11)), 1);
    QCOMPARE(seqs(model), (QList<qint64>{10, 11, 12, 13, 0}));
    QCOMPARE(model.newestSequenced()->seq, 13);
    QCOMPARE(model.rowOf(u"local"_s), 4);
}

void MessageListModelTest::aSentMessageMovesFromThePendingEnd() {
    chatkit::MessageListModel model;
    model.prependOlder({numbered(1)});
    model.upsert(pending(u"a"_s));
    model.upsert(pending(u"b"_s));
    QCOMPARE(model.rowOf(u"a"_s), 1);
    QCOMPARE(model.rowOf(u"b"_s), 2);
    // "b" went out first and got its number; "a" failed and stays at the newest end.
    im::ImMessage sentB = numbered(2, u"b"_s);
    // The id matches the pending "b" at row 2, so that row moves to 1, ahead of the still unsent
    // "a", instead of a second one appearing.
    model.upsert(sentB);
    im::ImMessage failedA = pending(u"a"_s);
    failedA.status = im::ImMessageStatus::failed;
    model.upsert(failedA);
    QCOMPARE(model.rowOf(u"b"_s), 1);
    QCOMPARE(model.rowOf(u"a"_s), 2);
    QCOMPARE(model.message(2).status, im::ImMessageStatus::failed);
    model.upsert(numbered(3));
    QCOMPARE(model.rowOf(u"m3"_s), 2);
    QCOMPARE(model.rowOf(u"a"_s), 3);
    // Removal shifts the rows behind it, so the lookup by id has to follow: "m3" goes from row 2
    // to row 1.
    model.remove(u"b"_s);
    QCOMPARE(model.rowOf(u"m3"_s), 1);
    QCOMPARE(model.rowOf(u"b"_s), -1);
    QCOMPARE(model.rowCount(), 3);
}

void MessageListModelTest::changesMoveTheRevisionOn() {
    chatkit::MessageListModel model;
    model.prependOlder({numbered(1), numbered(2)});
    // Revisions are kept per row: a change to row 0 must leave that of row 1 as it was.
    const quint64 before = model.revision(0);
    const quint64 other = model.revision(1);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    im::ImMessage revoked = numbered(1);
    revoked.status = im::ImMessageStatus::revoked;
    model.upsert(revoked);
    QCOMPARE(changed.size(), 1);
    QVERIFY(model.revision(0) != before);
    QCOMPARE(model.revision(1), other);
    QCOMPARE(model.message(0).status, im::ImMessageStatus::revoked);
}

void MessageListModelTest::blinkLightsThreeTimes() {
    chatkit::HighlightBlink blink;
    blink.start(u"m1"_s);
    QList<bool> lit;
    // Sampling before each tick and once after the loop gives seven states for six ticks; the
    // sixth tick returns false and leaves the message unlit.
    do
        lit.append(blink.isLit(u"m1"_s));
    while (blink.tick());
    lit.append(blink.isLit(u"m1"_s));
    QCOMPARE(lit, (QList<bool>{false, true, false, true, false, true, false}));
    QVERIFY(!blink.running());
    blink.start(u"m2"_s);
    blink.tick();
    QVERIFY(blink.isLit(u"m2"_s));
    QVERIFY(!blink.isLit(u"m1"_s));
}

TW_TEST_GUILESS_MAIN(MessageListModelTest)
#include "tst_messageListModel.moc"
