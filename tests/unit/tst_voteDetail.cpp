// A poll's options with their voters, read from the payload, and the voters page's list: the
// poll's order, names and avatars from the service, the user id where it knows nobody.
#include "provider/chat/customMessageKinds.h"
#include "provider/chat/voteDetailState.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

// Covers the two steps behind the voters page. CustomMessageKinds::decode turns a poll's JSON into
// options with voter ids, and VoteDetailState takes one option's title and ids, then fills in
// names and avatars when load() is awaited. Each state test builds its own FakeChatBackend, which
// supplies the profiles and records the id lists it was asked for, so no test depends on another.
class VoteDetailTest : public QObject {
    Q_OBJECT
private slots:
    void pollsReadTheirOptions_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<qsizetype>>("votes");
        QTest::newRow("voters per option")
            << uR"({"businessID":"group_poll","title":"风格","options":[{"index":1,"text":"日系","voters":["a","b"]},{"index":2,"text":"复古","voters":[]}]})"_s
            << QStringList{u"日系"_s, u"复古"_s} << QList<qsizetype>{2, 0};
        // A missing voters member counts as zero votes and keeps the option, unlike a voters list
        // of the wrong type, which costs the poll its options.
        QTest::newRow("no voters member") << uR"({"businessID":"group_poll","options":[{"text":"日系"}]})"_s
                                          << QStringList{u"日系"_s} << QList<qsizetype>{0};
        QTest::newRow("no options") << uR"({"businessID":"group_poll","title":"风格"})"_s << QStringList{}
                                    << QList<qsizetype>{};
        QTest::newRow("voters not texts: still a poll, without options")
            << uR"({"businessID":"group_poll","options":[{"text":"日系","voters":[1]}]})"_s << QStringList{}
            << QList<qsizetype>{};
    }
    void pollsReadTheirOptions() {
        QFETCH(QString, data);
        QFETCH(QStringList, texts);
        QFETCH(QList<qsizetype>, votes);
        const CustomMessageContent content = CustomMessageKinds::decode({data, {}}, true);
        QCOMPARE(content.kind, CustomBubbleKind::poll);
        QStringList shown;
        QList<qsizetype> counts;
        // Without a PollMessage both lists stay empty, so the rows expecting no options pass
        // whether the content is absent or merely has none. The kind is compared before this,
        // outside the branch, so it is checked for every row.
        if (const PollMessage *poll = content.as<PollMessage>()) {
            for (const PollMessage::Option &option : poll->options) {
                shown << option.text;
                counts << option.voters.size();
            }
        }
        QCOMPARE(shown, texts);
        QCOMPARE(counts, votes);
    }

    void votersInThePollsOrder() {
        FakeChatBackend backend;
        // Two ways to lack a name: txim3 has a profile with an empty nickname, txim2 has no
        // profile at all.
        backend.profiles = {{u"txim1"_s, {u"txim1"_s, u"小林"_s, u"https://img.example/1.png"_s}},
                            {u"txim3"_s, {u"txim3"_s, QString(), QString()}}};
        VoteDetailState state(backend, {1, u"日系清新"_s, {u"txim3"_s, u"txim2"_s, u"txim1"_s}});
        QCOMPARE(state.title(), u"日系清新"_s);
        // Before the answer, the ids.
        QCOMPARE(state.voters().at(0).name, u"txim3"_s);
        QVERIFY(QCoro::waitFor(state.load()));
        // One request carries all three ids, in the order the poll gave them.
        QCOMPARE(backend.profileRequests, (QList<QStringList>{{u"txim3"_s, u"txim2"_s, u"txim1"_s}}));
        QStringList names, faces;
        for (const VoteDetailState::Voter &voter : state.voters()) {
            names << voter.name;
            faces << voter.faceUrl;
        }
        // Without a nickname, and unknown to the service: the user id.
        QCOMPARE(names, (QStringList{u"txim3"_s, u"txim2"_s, u"小林"_s}));
        QCOMPARE(faces, (QStringList{QString(), QString(), u"https://img.example/1.png"_s}));
    }

    void aFailedLookupKeepsTheIds() {
        FakeChatBackend backend;
        backend.failProfiles = true;
        VoteDetailState state(backend, {1, u"复古"_s, {u"txim2"_s}});
        // The failed lookup is reported as false, and the id shown since construction stays as the
        // name.
        QVERIFY(!QCoro::waitFor(state.load()));
        QCOMPARE(state.voters().size(), 1);
        QCOMPARE(state.voters().first().name, u"txim2"_s);

        // The backend still fails lookups, so load() can succeed here only by not asking; the
        // single recorded request is the one made for txim2.
        VoteDetailState nobody(backend, {2, u"韩式"_s, {}});
        QVERIFY(QCoro::waitFor(nobody.load()));
        QVERIFY(nobody.voters().isEmpty());
        QCOMPARE(backend.profileRequests.size(), 1); // nobody to ask about
    }
};

TW_TEST_GUILESS_MAIN(VoteDetailTest)
#include "tst_voteDetail.moc"
