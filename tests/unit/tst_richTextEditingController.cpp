/*
 * Drives RichTextEditingController the way a text field would and checks which suggestions it asks
 * for, shows and drops while "#" topics and "@" users are typed. Most tests script the answers
 * through FakeSuggestionSource; those named backend... run the real services over a fake transport
 * and look at the requests themselves. Time comes from a ManualClock, so the gap of more than 500
 * ms between requests is tested without waiting. Each text passed to textEdited() comes with its
 * cursor position, and held replies must be released before their edit is awaited.
 */
#include "answerCopy.h"
#include "provider/common/appEvents.h"
#include "provider/content/richTextEditingController.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/content/contentSuggestionServe.h"
#include "services/content/updateContentServe.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "fakeBackendTransport.h"
#include "postSuggestionFixtures.h"
#include "testEnvironment.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

using PostSuggestionFixtures::topics;
using PostSuggestionFixtures::users;

const QString topicPath = QString::fromUtf16(ContentSuggestionServe::topicListPath);
const QString userPath = QString::fromUtf16(ContentSuggestionServe::userListPath);
const QString topicSavePath = QString::fromUtf16(UpdateContentServe::saveTopicPath);

// Parses the query so that tests can check single parameters whatever their order in the URL.
QUrlQuery queryOf(const FakeBackendTransport::Captured &request) {
    return QUrlQuery(request.url);
}

// Answers with the planned replies in order (an empty page once they run out); can hold every
// reply back until release().
class FakeSuggestionSource : public QObject, public PostSuggestionSource {
    Q_OBJECT
public:
    struct Call {
        QString kind;
        int page = 0;
        int pageSize = 0;
        QString keyword;
    };
    QList<Call> calls;
    // An entry of std::nullopt stands for a failed request, an empty list for a request that
    // succeeded and found nothing. The controller treats the two differently.
    QList<std::optional<QList<ContentTopicListData>>> topicReplies;
    QList<std::optional<QList<SearchUserListData>>> userReplies;
    QStringList created;
    // Looked at once per call. Clearing it lets later calls through but does not free one that is
    // already waiting; that takes release().
    bool hold = false;

    QCoro::Task<std::optional<QList<ContentTopicListData>>> fetchTopics(int page, int pageSize,
                                                                        QString keyword) override {
        // The call is recorded and its reply taken before any waiting. A held request is therefore
        // already visible in `calls`, and replies go to requests in the order asked, not in the
        // order released.
        calls.append({u"topics"_s, page, pageSize, keyword});
        auto reply =
            topicReplies.isEmpty() ? std::optional(QList<ContentTopicListData>{}) : topicReplies.takeFirst();
        co_await waitIfHeld();
        co_return answerCopy(reply);
    }
    QCoro::Task<std::optional<QList<SearchUserListData>>> fetchUsers(int page, int pageSize,
                                                                     QString keyword) override {
        calls.append({u"users"_s, page, pageSize, keyword});
        auto reply =
            userReplies.isEmpty() ? std::optional(QList<SearchUserListData>{}) : userReplies.takeFirst();
        co_await waitIfHeld();
        co_return answerCopy(reply);
    }
    // Answers at once even while `hold` is set, so adding a topic is never delayed here.
    QCoro::Task<bool> createTopic(QString topic) override {
        created.append(topic);
        co_return true;
    }
    void release() { emit released(); }

signals:
    void released();

private:
    // Suspends the calling fetch until released() is emitted. One signal wakes all the fetches
    // waiting at that moment.
    QCoro::Task<> waitIfHeld() {
        if (hold) {
            auto released = qCoro(this, &FakeSuggestionSource::released);
            co_await released;
        }
    }
};

} // namespace

class RichTextEditingControllerTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    QTemporaryDir m_dir;
    std::shared_ptr<FakeSuggestionSource> m_source;
    std::unique_ptr<RichTextEditingController> m_controller;

    // Types `text` at the end of what is there, one character at a time, 600 ms apart (past the
    // request guard), as the field reports it.
    void type(const QString &text) { type(*m_controller, text); }
    // Each new text is built on what the controller holds now, so a rewrite made by the controller
    // is carried into the next keystroke. The edit is awaited before the next character, so this
    // must not be used while replies are held: it would wait for a release that cannot come.
    void type(RichTextEditingController &controller, const QString &text) {
        for (const QChar c : text) {
            m_clock.advance(600);
            const QString next = controller.text() + c;
            QCoro::waitFor(controller.textEdited(next, next.size()));
        }
    }
    // Removes the character before the cursor, so the cursor must not be at 0. The controller is
    // told the text as the field would have it; any further change, such as dropping the rest of a
    // mention, is the controller's own work.
    void backspace() {
        m_clock.advance(600);
        QString next = m_controller->text();
        const qsizetype at = m_controller->cursor() - 1;
        next.remove(at, 1);
        QCoro::waitFor(m_controller->textEdited(next, at));
    }

private slots:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        // This id comes back as my_uid in the user search checked further down.
        ConstantUserId::setCurrentUserId(42);
        QCoro::waitFor(TokenService::setData(u"session"_s));
    }
    void cleanupTestCase() { Storage::instance().close(); }

    void init() {
        // The clock is installed before a controller exists and taken out only after it is gone.
        // The clock itself is not set back between tests, so checks must compare times relative to
        // one another, never with fixed values.
        Clock::install(&m_clock);
        m_source = std::make_shared<FakeSuggestionSource>();
        m_controller = std::make_unique<RichTextEditingController>(m_source);
    }
    void cleanup() {
        m_controller.reset();
        m_source.reset();
        Clock::install(nullptr);
    }

    void typingHashAsksForTopicsAndChoosingCompletesIt() {
        m_source->topicReplies = {QList<ContentTopicListData>{{1, 15500, u"旅拍"_s}, {2, 8, u"旅行"_s}}};
        type(u"#旅"_s);
        // "#" alone asks for nothing; only the character after it does, so two keystrokes give one
        // request.
        QCOMPARE(m_source->calls.size(), 1);
        QCOMPARE(m_source->calls[0].kind, u"topics"_s);
        QCOMPARE(m_source->calls[0].keyword, u"旅"_s);
        QCOMPARE(m_source->calls[0].page, 1);
        QCOMPARE(m_source->calls[0].pageSize, 10);
        QVERIFY(m_controller->panelVisible().value());
        QVERIFY(!m_controller->showUserList().value());
        QCOMPARE(m_controller->topics().value().size(), 2);
        // Two rows are fewer than the page size of 10, so no further page is expected.
        QCOMPARE(m_controller->topicHasMore().value(), false);
        QCOMPARE(m_controller->keyword(), u"旅"_s);

        QSignalSpy rewritten(m_controller.get(), &RichTextEditingController::textRewritten);
        QVERIFY(m_controller->completeTopic(u"旅拍"_s));
        // The typed word is replaced together with its mark, and a blank closes it: "#旅" becomes
        // "#旅拍 ", 4 characters, with the cursor behind the blank.
        QCOMPARE(m_controller->text(), u"#旅拍 "_s);
        QCOMPARE(m_controller->cursor(), 4);
        // The field did not make this change itself, so it is told the new text and cursor,
        // exactly once.
        QCOMPARE(rewritten.size(), 1);
        QCOMPARE(rewritten[0][0].toString(), u"#旅拍 "_s);
        QCOMPARE(rewritten[0][1].value<qsizetype>(), 4);
        QVERIFY(!m_controller->panelVisible().value());
        QVERIFY(m_controller->topics().value().isEmpty());
        // Completion also puts the paging back to its start, page 1 with more to come, so the next
        // word does not go on from the old list.
        QCOMPARE(m_controller->topicPage(), 1);
        QVERIFY(m_controller->topicHasMore().value());
    }

    void choosingUserGivesMentionAndBackspaceTurnsItBack() {
        // One reply for each of the two lookups: none for "a", one user for "ab".
        m_source->userReplies = {QList<SearchUserListData>{}, users(1, u"ab"_s)};
        type(u"x @ab"_s);
        QCOMPARE(m_source->calls.size(), 2);
        QCOMPARE(m_source->calls[1].keyword, u"ab"_s);
        QCOMPARE(m_source->calls[1].kind, u"users"_s);
        QVERIFY(m_controller->completeMention(u"ab"_s, 12));
        QCOMPARE(m_controller->text(), u"x @ab{{{12}}}"_s);
        // The mention is 13 characters long with what precedes it: 5 for "x @ab", then "{{{", "12"
        // and "}}}". The id is part of the text.
        QCOMPARE(m_controller->cursor(), 13);

        // Both spies start after the completion, so they count the backspace alone.
        QSignalSpy rewritten(m_controller.get(), &RichTextEditingController::textRewritten);
        QSignalSpy changed(m_controller.get(), &RichTextEditingController::textChanged);
        // The backspace takes one closing brace and leaves "x @ab{{{12}}". A broken mention is cut
        // back to the plain word "x @ab", so the cursor moves from 12 to 5.
        backspace();
        QCOMPARE(m_controller->text(), u"x @ab"_s);
        QCOMPARE(m_controller->cursor(), 5);
        QCOMPARE(rewritten.size(), 1);
        QCOMPARE(rewritten[0][0].toString(), u"x @ab"_s);
        QCOMPARE(rewritten[0][1].value<qsizetype>(), 5);
        // The edit and the rewrite it causes are reported as one change.
        QCOMPARE(changed.size(), 1);
        // The word is unfinished again, so it is looked up again.
        QCOMPARE(m_source->calls.last().keyword, u"ab"_s);
    }

    // With both marks in the text the word typed last decides which list is shown. Completing it
    // replaces "@b" only and leaves "#a" as it was.
    void laterWordDecidesAndCompletionReplacesIt() {
        m_source->userReplies = {users(2, u"b"_s)};
        type(u"#a @b"_s);
        QCOMPARE(m_source->calls.last().kind, u"users"_s);
        QCOMPARE(m_source->calls.last().keyword, u"b"_s);
        QCOMPARE(m_controller->lastUserToken(), 0);
        QCOMPARE(m_controller->lastTopicToken(), 0);
        QVERIFY(m_controller->showUserList().value());
        QVERIFY(m_controller->panelVisible().value());
        QVERIFY(m_controller->completeMention(u"bob"_s, 7));
        QCOMPARE(m_controller->text(), u"#a @bob{{{7}}}"_s);
    }

    void blankOrMarkResetsSuggestions_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("blank") << u" "_s;
        QTest::newRow("new line") << u"\n"_s;
        QTest::newRow("#") << u"#"_s;
        QTest::newRow("@") << u"@"_s;
    }
    void blankOrMarkResetsSuggestions() {
        QFETCH(QString, typed);
        // A full page of 10 moves the next page to 2, which gives the reset something to undo.
        m_source->topicReplies = {topics(10)};
        type(u"#旅"_s);
        QVERIFY(m_controller->panelVisible().value());
        QCOMPARE(m_controller->topicPage(), 2);
        type(typed);
        QVERIFY(!m_controller->panelVisible().value());
        QVERIFY(m_controller->topics().value().isEmpty());
        QCOMPARE(m_controller->topicPage(), 1);
        QVERIFY(m_controller->topicHasMore().value());
        // A blank or a lone mark leaves no word to look up, so the count stays at the one request
        // for "旅".
        QCOMPARE(m_source->calls.size(), 1);
    }

    void noTopicFoundOffersAddingIt() {
        // No reply is planned, so the source answers with an empty page. For topics the panel
        // stays open all the same, since the word can be added as a new topic.
        type(u"#新"_s);
        QVERIFY(m_controller->panelVisible().value());
        QVERIFY(!m_controller->showUserList().value());
        QVERIFY(m_controller->topics().value().isEmpty());
        QCOMPARE(m_controller->topicHasMore().value(), false);
        QCOMPARE(m_controller->keyword(), u"新"_s);

        // Adding saves the keyword without its "#" and also completes the word in the text,
        // closing blank included.
        QCoro::waitFor(m_controller->addTopic());
        QCOMPARE(m_controller->text(), u"#新 "_s);
        QCOMPARE(m_source->created, QStringList{u"新"_s});
        QVERIFY(!m_controller->panelVisible().value());
    }

    // Unlike a topic, a user cannot be added from here, so an empty result leaves nothing to show
    // and the panel stays closed.
    void noUserFoundKeepsPanelClosed() {
        type(u"@zz"_s);
        QCOMPARE(m_source->calls.size(), 2);
        QVERIFY(!m_controller->panelVisible().value());
        QCOMPARE(m_controller->userHasMore().value(), false);
    }

    // A page of 10 may have a successor, a shorter one ends the paging. In the last row 20 topics
    // fill two pages exactly, so it takes a third, empty page to find the end: 3 requests for 20
    // rows.
    void pagesUntilShortPage_data() {
        QTest::addColumn<QList<int>>("pageSizes");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rows");

        QTest::newRow("ten pages on") << QList<int>{10, 4} << 2 << 14;
        QTest::newRow("nine do not") << QList<int>{9} << 1 << 9;
        QTest::newRow("ten, ten, then none") << QList<int>{10, 10, 0} << 3 << 20;
    }
    void pagesUntilShortPage() {
        QFETCH(QList<int>, pageSizes);
        QFETCH(int, requests);
        QFETCH(int, rows);
        for (int size : pageSizes)
            m_source->topicReplies.append(topics(size));
        type(u"#a"_s);
        // Five calls are more than any row needs; the surplus ones must send nothing. The clock
        // moves 600 ms each time, so it is the end of the list that stops them and not the request
        // guard.
        for (int i = 0; i < 5; ++i) {
            m_clock.advance(600);
            QCoro::waitFor(m_controller->loadMoreTopics());
        }
        QCOMPARE(m_source->calls.size(), requests);
        for (int i = 0; i < requests; ++i) {
            QCOMPARE(m_source->calls[i].page, i + 1);
            QCOMPARE(m_source->calls[i].keyword, u"a"_s);
        }
        QCOMPARE(m_controller->topics().value().size(), rows);
        QCOMPARE(m_controller->topicHasMore().value(), false);
    }

    void failedReplyChangesNothing() {
        // Page 1 succeeds, page 2 fails, and the third reply serves the second try at page 2.
        m_source->topicReplies = {topics(10), std::nullopt, topics(3)};
        type(u"#a"_s);
        m_clock.advance(600);
        QCoro::waitFor(m_controller->loadMoreTopics());
        QCOMPARE(m_source->calls.size(), 2);
        QCOMPARE(m_controller->topics().value().size(), 10);
        // The page number moves on only with a good answer. Were it raised on failure, the retry
        // would ask for page 3 and ten topics would be skipped.
        QCOMPARE(m_controller->topicPage(), 2);
        QVERIFY(m_controller->topicHasMore().value());
        QVERIFY(m_controller->panelVisible().value());
        // The running mark must be cleared after a failure too, or it would block the retry below.
        QVERIFY(!m_controller->topicRequestRunning());

        m_clock.advance(600);
        QCoro::waitFor(m_controller->loadMoreTopics());
        QCOMPARE(m_source->calls.last().page, 2);
        // The retried page is appended to the rows kept from before: 10 + 3 = 13.
        QCOMPARE(m_controller->topics().value().size(), 13);
        QCOMPARE(m_controller->topicHasMore().value(), false);
    }

    // Requests of both kinds are more than 500 ms apart; what was held back goes out once
    // allowed, for the word typed last only.
    void guardHoldsBackAndSendsTheLastWordLater() {
        type(u"#a"_s);
        QCOMPARE(m_source->calls.size(), 1);
        m_clock.advance(200);
        QCoro::waitFor(m_controller->textEdited(u"#ab"_s, 3));
        m_clock.advance(200);
        QCoro::waitFor(m_controller->textEdited(u"#ab @c"_s, 6));
        QCOMPARE(m_source->calls.size(), 1);
        // Edits that were held back do not move this time. The request went out at T and the edits
        // came at T+200 and T+400, so the wait still ends just after T+500.
        QCOMPARE(m_controller->lastRequestAt(), m_clock.nowMs() - 400);

        m_clock.advance(100); // exactly 500 ms after the last request: still held back
        QCOMPARE(m_source->calls.size(), 1);
        // Moving the clock is enough to send the request; no further edit is needed. The user
        // lookup for "c" goes out at T+501, and the held "ab" has been replaced rather than
        // queued.
        m_clock.advance(1);
        QCOMPARE(m_source->calls.size(), 2);
        QCOMPARE(m_source->calls[1].kind, u"users"_s);
        QCOMPARE(m_source->calls[1].keyword, u"c"_s);
        // Nothing else was owed.
        m_clock.advance(600);
        QCOMPARE(m_source->calls.size(), 2);
    }

    // "ab" is held back 100 ms after the first request, and 100 ms later a blank ends the word.
    // When the guard opens there is no unfinished word, so the owed request must lapse.
    void heldBackRequestIsForgottenWhenTextMovesOn() {
        type(u"#a"_s);
        m_clock.advance(100);
        QCoro::waitFor(m_controller->textEdited(u"#ab"_s, 3));
        m_clock.advance(100);
        QCoro::waitFor(m_controller->textEdited(u"#ab "_s, 4));
        m_clock.advance(600);
        QCOMPARE(m_source->calls.size(), 1);
    }

    void replyForAnOlderTextIsDropped() {
        m_source->hold = true;
        m_source->topicReplies = {topics(10)};
        m_clock.advance(600);
        QCoro::waitFor(m_controller->textEdited(u"#"_s, 1));
        m_clock.advance(600);
        // Kept rather than awaited, because the reply is held and waiting here would never end.
        // The coroutine runs up to that point at once, so the request already counts as running on
        // the next line.
        auto pending = m_controller->textEdited(u"#a"_s, 2);
        QVERIFY(m_controller->topicRequestRunning());
        m_clock.advance(600);
        // This edit can be awaited although replies are held, since a word ended by a blank starts
        // no request.
        QCoro::waitFor(m_controller->textEdited(u"#a "_s, 3));
        m_source->release();
        QCoro::waitFor(pending);
        // The answer is dropped but still ends its request. The ten topics must change neither the
        // list, nor the page, nor the panel, which already belong to the newer text.
        QVERIFY(!m_controller->topicRequestRunning());
        QVERIFY(m_controller->topics().value().isEmpty());
        QCOMPARE(m_controller->topicPage(), 1);
        QVERIFY(m_controller->topicHasMore().value());
        QVERIFY(!m_controller->panelVisible().value());
    }

    void oneRequestPerKindAtATime() {
        m_source->hold = true;
        m_source->topicReplies = {topics(10), topics(2)};
        m_clock.advance(600);
        auto first = m_controller->textEdited(u"#a"_s, 2);
        m_clock.advance(600);
        // The guard time is over, so only the running request holds this one back. The call
        // returns without waiting for its turn.
        QCoro::waitFor(m_controller->loadMoreTopics());
        QCOMPARE(m_source->calls.size(), 1);

        // The page asked for while the first was loading follows its answer.
        m_source->hold = false;
        m_source->release();
        QCoro::waitFor(first);
        QCOMPARE(m_controller->topics().value().size(), 10);
        m_clock.advance(600);
        QCOMPARE(m_source->calls.size(), 2);
        QCOMPARE(m_source->calls[1].page, 2);
        // The follow-up is not started by a call this test can await, so the check is repeated
        // until the rows are there: 10 + 2 = 12.
        QTRY_COMPARE(m_controller->topics().value().size(), 12);
    }

    // The whole resulting text counts, mark and closing blank included. "#abcdefghij " would be 12
    // characters and is refused at a limit of 10; "#abcdef " is 8 and fits. A refusal leaves the
    // typed word in place, so another choice can follow.
    void completionPastMaxLengthIsRefused() {
        m_controller->setMaxLength(10);
        type(u"#a"_s);
        QVERIFY(!m_controller->completeTopic(u"abcdefghij"_s));
        QCOMPARE(m_controller->text(), u"#a"_s);
        QVERIFY(m_controller->completeTopic(u"abcdef"_s));
        QCOMPARE(m_controller->text(), u"#abcdef "_s);
    }

    // Completion needs an unfinished "#" or "@" word. Without one it returns false and inserts
    // nothing.
    void completingWithoutAWordChangesNothing() {
        type(u"hello"_s);
        QVERIFY(!m_controller->completeTopic(u"旅拍"_s));
        QVERIFY(!m_controller->completeMention(u"ab"_s, 1));
        QCOMPARE(m_controller->text(), u"hello"_s);
    }

    void setTextLoadsABodyThatEditsLikeTyped() {
        m_source->topicReplies = {topics(3)};
        type(u"#a"_s);
        QSignalSpy changed(m_controller.get(), &RichTextEditingController::textChanged);
        // Loading a body puts the cursor at its end, here 14, and drops the suggestions belonging
        // to the old text. The backspace below shows that a loaded mention is recognised just like
        // one made by completion.
        m_controller->setText(u"hi @ab{{{12}}}"_s);
        QCOMPARE(m_controller->text(), u"hi @ab{{{12}}}"_s);
        QCOMPARE(m_controller->cursor(), 14);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!m_controller->panelVisible().value());
        QVERIFY(m_controller->topics().value().isEmpty());
        backspace();
        QCOMPARE(m_controller->text(), u"hi @ab"_s);
    }

    // The real calls: ten topics mean another page may come, nine end the paging.
    void backendPagesOnTenButNotNine_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("requests");
        QTest::newRow("ten") << 10 << 2;
        QTest::newRow("nine") << 9 << 1;
    }
    void backendPagesOnTenButNotNine() {
        QFETCH(int, firstPage);
        QFETCH(int, requests);
        PostSuggestionFixtures::ScriptedBackend backend;
        backend.fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(firstPage)));
        // Used only in the row with ten topics; after nine the controller must not ask for it.
        backend.fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(3, u"更多"_s)));
        // Pasted at once: one request.
        m_clock.advance(600);
        QCoro::waitFor(backend.controller->textEdited(u"#旅'"_s, 3));
        QCOMPARE(backend.fake->requestCount(topicPath), 1);
        const QUrlQuery first = queryOf(backend.fake->requests().last());
        QCOMPARE(first.queryItemValue(u"page"_s), u"1"_s);
        QCOMPARE(first.queryItemValue(u"pageSize"_s), u"10"_s);
        // The keyword goes out cleaned.
        QCOMPARE(first.queryItemValue(u"keywords"_s, QUrl::FullyDecoded), u"旅"_s);
        QCOMPARE(backend.controller->topics().value().size(), firstPage);

        m_clock.advance(600);
        QCoro::waitFor(backend.controller->loadMoreTopics());
        QCOMPARE(backend.fake->requestCount(topicPath), requests);
        if (requests == 2) {
            QCOMPARE(queryOf(backend.fake->requests().last()).queryItemValue(u"page"_s), u"2"_s);
            QCOMPARE(backend.controller->topics().value().size(), firstPage + 3);
            // The last row comes from the second reply, so the new page was added behind the first
            // and did not replace it.
            QCOMPARE(backend.controller->topics().value().last().topic, u"更多3"_s);
        }
    }

    void backendRequestsOfBothKindsAreSpaced() {
        PostSuggestionFixtures::ScriptedBackend backend;
        backend.fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(2)));
        backend.fake->replyEnvelope(userPath, 0, PostSuggestionFixtures::toJson(users(2)));
        // The topic request goes out here, at T. The three edits that follow fall at T+100, T+200
        // and T+300, and the user lookup wanted by the last one is held back although it is of the
        // other kind.
        type(*backend.controller, u"#a"_s);
        m_clock.advance(100);
        QCoro::waitFor(backend.controller->textEdited(u"#a "_s, 3));
        m_clock.advance(100);
        QCoro::waitFor(backend.controller->textEdited(u"#a @"_s, 4));
        m_clock.advance(100);
        QCoro::waitFor(backend.controller->textEdited(u"#a @b"_s, 5));
        QCOMPARE(backend.fake->requestCount(), 1);

        // This reaches exactly T+500, where the request is still held; one millisecond more lets
        // it go.
        m_clock.advance(200);
        QCOMPARE(backend.fake->requestCount(), 1);
        m_clock.advance(1);
        QCOMPARE(backend.fake->requestCount(userPath), 1);
        // From here on `users` is this query and hides the fixture function of the same name.
        const QUrlQuery users = queryOf(backend.fake->requests().last());
        QCOMPARE(users.queryItemValue(u"keywords"_s), u"b"_s);
        QCOMPARE(users.queryItemValue(u"my_uid"_s), u"42"_s);
        // The clock started this request and no task is at hand to await, so the test polls until
        // the answer is shown.
        QTRY_VERIFY(backend.controller->showUserList().value() && backend.controller->panelVisible().value());
        QCOMPARE(backend.controller->users().value().size(), 2);
    }

    // A failure can show in either place: an HTTP error whose envelope would say 0, or HTTP 200
    // with a code other than 0. Both must count as failed.
    void backendFailureKeepsWhatIsShown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("server error") << 500 << 0;
        QTest::newRow("refused") << 200 << 1;
    }
    void backendFailureKeepsWhatIsShown() {
        QFETCH(int, status);
        QFETCH(int, code);
        PostSuggestionFixtures::ScriptedBackend backend;
        backend.fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(10)));
        backend.fake->reply(topicPath, status, FakeBackendTransport::envelope(code, QJsonValue(), u"失败"_s));
        type(*backend.controller, u"#a"_s);
        m_clock.advance(600);
        QCoro::waitFor(backend.controller->loadMoreTopics());
        QCOMPARE(backend.fake->requestCount(topicPath), 2);
        QCOMPARE(backend.controller->topics().value().size(), 10);
        // Page 2 is still the next one to fetch, so scrolling on can try it again.
        QCOMPARE(backend.controller->topicPage(), 2);
        QVERIFY(backend.controller->topicHasMore().value());
        QVERIFY(backend.controller->panelVisible().value());
    }

    void backendAddsTheTypedTopic() {
        PostSuggestionFixtures::ScriptedBackend backend;
        QStringList errors;
        // Gathers the error messages meant for the user; a successful save must raise none.
        connect(&backend.events, &AppEvents::errorToastRequested, this,
                [&errors](const QString &t) { errors << t; });
        backend.fake->replyEnvelope(topicPath, 0, QJsonArray());
        backend.fake->replyEnvelope(topicSavePath, 0, true);
        type(*backend.controller, u"#新话题"_s);
        QVERIFY(backend.controller->panelVisible().value());
        QVERIFY(backend.controller->topics().value().isEmpty());
        QCoro::waitFor(backend.controller->addTopic());
        QCOMPARE(backend.controller->text(), u"#新话题 "_s);
        QCOMPARE(backend.fake->requestCount(topicSavePath), 1);
        // The save is the last request sent, so completing the word has started no new search. Its
        // body holds the topic without "#" and nothing else.
        QCOMPARE(QJsonDocument::fromJson(backend.fake->requests().last().body).object(),
                 (QJsonObject{{u"topic"_s, u"新话题"_s}}));
        QVERIFY(errors.isEmpty());
    }
};

TW_TEST_GUILESS_MAIN(RichTextEditingControllerTest)
#include "tst_richTextEditingController.moc"
