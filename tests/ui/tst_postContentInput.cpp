// The post body field offscreen: typing topics and mentions, choosing suggestions with the mouse
// and the keys, turning a mention back by deleting into it, the hidden ids, paging by scrolling,
// "添加此话题" and the length limit. Suggestions come from the real calls over a scripted backend.
#include "controls/postContent/postBodyHighlighter.h"
#include "controls/postContent/postContentInputWidget.h"
#include "controls/postContent/postSuggestionPanel.h"
#include "controls/theme.h"
#include "provider/common/appEvents.h"
#include "provider/content/richTextEditingController.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/content/backendPostSuggestionSource.h"
#include "services/content/contentSuggestionServe.h"
#include "services/content/updateContentServe.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "fakeBackendTransport.h"
#include "imagecache/networkImageCache.h"
#include "postSuggestionFixtures.h"
#include "testEnvironment.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;
using PostSuggestionFixtures::topics;
using PostSuggestionFixtures::users;
using Mode = PostSuggestionPanel::Mode;

namespace {

// The services keep their paths as UTF-16 constants. As QString they serve as keys for scripting
// replies and counting requests in the fake transport, so a changed path is picked up here without
// an edit.
const QString topicPath = QString::fromUtf16(ContentSuggestionServe::topicListPath);
const QString userPath = QString::fromUtf16(ContentSuggestionServe::userListPath);
const QString topicSavePath = QString::fromUtf16(UpdateContentServe::saveTopicPath);

// The colour a character of the editor's first line is drawn in.
QColor colourAt(QPlainTextEdit *editor, int position) {
    // A syntax highlighter puts its formats on the block's layout and leaves the document's own
    // character formats alone, so the colour has to be read from there. The palette's text colour
    // stands where no range applies.
    const QTextBlock block = editor->document()->findBlock(position);
    QColor colour = editor->palette().color(QPalette::Text);
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        // Ranges count from the start of the block and exclude their end: start 3 with length 3
        // covers 3, 4 and 5. The loop goes on after a match, so a later overlapping range wins.
        const int at = position - block.position();
        if (at >= range.start && at < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush))
            colour = range.format.foreground().color();
    }
    return colour;
}

// Horizontal place of a text position within its laid-out line. Two positions with the same x have
// nothing of any width between them, which holds only while both are on the same visual line.
qreal xOf(QPlainTextEdit *editor, int position) {
    const QTextBlock block = editor->document()->findBlock(position);
    return block.layout()
        ->lineForTextPosition(position - block.position())
        .cursorToX(position - block.position());
}

} // namespace

// Each test gets a new backend and field, while storage and the image cache are set up once for
// the whole class. The manual clock is shared too and only moves forward, so no test may count on
// its absolute time.
class PostContentInputTest : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    QTemporaryDir m_dir;
    std::unique_ptr<NetworkImageCache> m_images;
    std::unique_ptr<PostSuggestionFixtures::ScriptedBackend> m_backend;
    // Not owned: this and m_controller point into m_backend, are set again by init() and dangle
    // between cleanup() and the next init().
    FakeBackendTransport *m_fake = nullptr;
    RichTextEditingController *m_controller = nullptr;
    std::unique_ptr<PostContentInputWidget> m_field;

    QPlainTextEdit *editor() const { return m_field->editor(); }
    PostSuggestionPanel *panel() const { return m_field->panel(); }

    // One character at a time, 600 ms apart (past the request guard): Latin ones as key presses,
    // Chinese ones as the input method commits them.
    void typeKeys(const QString &text) {
        // The clock moves before the character is sent, so the edit already sees the later time,
        // and no real time is spent. The loop goes by UTF-16 units, so a character that needs two,
        // such as an emoji, would arrive in halves; keep such text out of this helper.
        for (const QChar c : text) {
            m_clock.advance(600);
            if (c.unicode() < 0x80) {
                QTest::keyClicks(editor(), QString(c));
            } else {
                // QTest::keyClicks reduces characters to Latin-1, which would lose Chinese ones,
                // so they are sent as a commit event instead.
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(editor(), &commit);
            }
        }
    }
    void clickRow(int row) {
        // Item views take mouse input on their viewport, and visualRect is in viewport
        // coordinates, so the click goes there and not to the list itself.
        QListView *list = panel()->list();
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void placeCursor(int position) {
        // textCursor() returns a copy; moving it has no effect on the editor until it is set back.
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(position);
        editor()->setTextCursor(cursor);
    }

private slots:
    // Runs once, ahead of the tests. The database and the image cache both live in the temporary
    // folder, so no real user data is touched, and storage is open before the session token is
    // set.
    void initTestCase() {
        Theme::apply(*qApp);
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        ConstantUserId::setCurrentUserId(42);
        QCoro::waitFor(TokenService::setData(u"session"_s));
        m_images = std::make_unique<NetworkImageCache>(nullptr, m_dir.filePath(u"images"_s));
    }
    void cleanupTestCase() {
        // The last field built with a reference to this cache was destroyed in cleanup(), so it
        // can go now, while the storage and the temporary folder still exist.
        m_images.reset();
        Storage::instance().close();
    }

    void init() {
        // Installed before the backend and the field are built, so that time they read while
        // starting up already comes from the manual clock.
        Clock::install(&m_clock);
        m_backend = std::make_unique<PostSuggestionFixtures::ScriptedBackend>();
        m_fake = m_backend->fake;
        m_controller = m_backend->controller.get();
        // 20 is the least number of visible lines and 2000 the length limit, which reaches the
        // controller; fieldSettings checks both.
        m_field =
            std::make_unique<PostContentInputWidget>(*m_controller, u"我的正文…"_s, 20, 2000, *m_images);
        m_field->resize(520, 560);
        m_field->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_field.get()));
        // The panel closes when the editor loses focus, so the editor has to hold it before a test
        // starts typing.
        editor()->setFocus();
    }
    void cleanup() {
        // The field goes first because it was built on the controller inside m_backend. The clock
        // is uninstalled last, so anything torn down before that can still read it.
        m_field.reset();
        m_backend.reset();
        Clock::install(nullptr);
    }

    void fieldSettings() {
        QCOMPARE(editor()->placeholderText(), u"我的正文…"_s);
        QCOMPARE(editor()->font().pixelSize(), 14);
        QCOMPARE(editor()->palette().color(QPalette::Text), QColor::fromRgba(0xFFF7F7F7));
        QVERIFY(editor()->height() >= 20 * editor()->fontMetrics().lineSpacing());
        QCOMPARE(m_controller->maxLength(), 2000);
    }

    void typingHashOffersTopicsAndAClickCompletesIt() {
        // Replies are scripted before typing, since the request is sent while the keys are
        // handled. The two view counts are chosen to show both ways of writing a number.
        m_fake->replyEnvelope(topicPath, 0,
                              PostSuggestionFixtures::toJson(
                                  QList<ContentTopicListData>{{1, 15500, u"旅拍"_s}, {2, 8, u"旅行"_s}}));
        QSignalSpy changed(m_field.get(), &PostContentInputWidget::textChanged);
        typeKeys(u"#旅"_s);
        QTRY_VERIFY(panel()->isVisible());
        // Two characters were typed but only one request was made, for "旅": a lone "#" asks for
        // nothing.
        QCOMPARE(m_fake->requestCount(topicPath), 1);
        QCOMPARE(QUrlQuery(m_fake->requests().last().url).queryItemValue(u"keywords"_s), u"旅"_s);
        QCOMPARE(panel()->mode(), Mode::Topics);
        QAbstractItemModel *rows = panel()->list()->model();
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(0, 0).data().toString(), u"旅拍"_s);
        // The second text of a row is held in this role. 15500 is 1.55 times ten thousand and
        // shows as 1.6w, rounded to one decimal, while 8 is written out as it is.
        QCOMPARE(rows->index(0, 0).data(Qt::UserRole + 1).toString(), u" 1.6w次浏览"_s);
        QCOMPARE(rows->index(1, 0).data(Qt::UserRole + 1).toString(), u" 8次浏览"_s);
        QCOMPARE(panel()->size(), QSize(360, 300));
        QCOMPARE(panel()->list()->visualRect(rows->index(0, 0)).height(), 40);
        // The picture is saved only when the variable names a folder; an ordinary run writes
        // nothing. It is grabbed here because the panel is still open.
        if (const QByteArray folder = qgetenv("TW_GRAB_DIR"); !folder.isEmpty())
            m_field->grab().save(QString::fromLocal8Bit(folder) + u"/post-body-topics.png"_s);

        clickRow(0);
        // The click replaces the typed "#旅" with the full topic and adds a space that ends it. The
        // cursor lands after the space: 1 for "#", 2 for the name and 1 for the space make 4.
        QCOMPARE(editor()->toPlainText(), u"#旅拍 "_s);
        QCOMPARE(editor()->textCursor().position(), 4);
        QCOMPARE(m_field->text(), u"#旅拍 "_s);
        // Looks at the last signal only, so the changes announced while typing do not matter.
        QCOMPARE(changed.last().first().toString(), u"#旅拍 "_s);
        QVERIFY(!panel()->isVisible());
        QCOMPARE(colourAt(editor(), 1), QColor::fromRgba(PostBodyHighlighter::markColor));
    }

    void enterChoosesAUserAndTheIdIsHidden() {
        // The second user gets a fixed id and name, so the text expected after choosing it is
        // known exactly.
        QList<SearchUserListData> found = users(2, u"ab"_s);
        found[1].id = 12;
        found[1].name = u"ab"_s;
        m_fake->replyEnvelope(userPath, 0, PostSuggestionFixtures::toJson(found));
        typeKeys(u"hi @ab"_s);
        QTRY_VERIFY(panel()->isVisible());
        QCOMPARE(panel()->mode(), Mode::Users);
        QCOMPARE(panel()->list()->model()->index(0, 0).data(Qt::UserRole + 1).toString(), u"1.6w 粉丝"_s);

        // The panel opens with row 0 current, so a single Down reaches the second user, the one
        // with id 12. The editor keeps the focus and hands these keys to the panel while it is
        // open.
        QTest::keyClick(editor(), Qt::Key_Down);
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(editor()->toPlainText(), u"hi @ab{{{12}}}"_s);
        // Positions count the hidden id too: 3 for "hi ", 3 for "@ab" and 8 for "{{{12}}}" make
        // 14. Unlike a topic, a mention gets no space after it.
        QCOMPARE(editor()->textCursor().position(), 14);
        QVERIFY(!panel()->isVisible());

        // "@ab" in blue; the id is there but invisible and takes no room.
        QCOMPARE(colourAt(editor(), 3), QColor::fromRgba(PostBodyHighlighter::markColor));
        QCOMPARE(colourAt(editor(), 5), QColor::fromRgba(PostBodyHighlighter::markColor));
        // Position 8 is the third opening brace. The id begins at 6, right after the name.
        QCOMPARE(colourAt(editor(), 8).alpha(), 0);
        QCOMPARE(colourAt(editor(), 0), QColor::fromRgba(PostBodyHighlighter::plainColor));
        QVERIFY(xOf(editor(), 6) > xOf(editor(), 3));
        // The eight characters from 6 to 14 add no width, so the cursor is drawn at the same place
        // before and after the id.
        QCOMPARE(xOf(editor(), 14), xOf(editor(), 6));
    }

    void deletingIntoAMention_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCursor");

        // The first deletion into a mention drops only its id and leaves the name as plain text,
        // whichever part was hit. Here the mention covers 3 to 14; without the id the name ends at
        // 6, and the cursor goes there.
        QTest::newRow("backspace at its end")
            << u"hi @ab{{{12}}}"_s << 14 << int(Qt::Key_Backspace) << u"hi @ab"_s << 6;
        QTest::newRow("delete on its @")
            << u"hi @ab{{{12}}}"_s << 3 << int(Qt::Key_Delete) << u"hi @ab"_s << 6;
        QTest::newRow("backspace on its name")
            << u"@ab{{{12}}} x"_s << 3 << int(Qt::Key_Backspace) << u"@ab x"_s << 3;
        // The counterexample: at 12 the character before the cursor is the "x" outside the
        // mention, so it is deleted as usual and the id survives. The mention ends at 11.
        QTest::newRow("backspace after it")
            << u"@ab{{{12}}}x"_s << 12 << int(Qt::Key_Backspace) << u"@ab{{{12}}}"_s << 11;
    }
    void deletingIntoAMention() {
        QFETCH(QString, body);
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QFETCH(int, expectedCursor);
        // Set from code rather than typed: a body that already contains an id must be recognised
        // as a mention too.
        m_field->setText(body);
        QCOMPARE(editor()->toPlainText(), body);
        placeCursor(cursor);
        m_clock.advance(600);
        QTest::keyClick(editor(), Qt::Key(key));
        QCOMPARE(editor()->toPlainText(), expected);
        QCOMPARE(m_field->text(), expected);
        QCOMPARE(editor()->textCursor().position(), expectedCursor);
    }

    void scrollingToTheEndLoadsTheNextPage_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rows");
        // A first page of 10 counts as full, so another is asked for and its 3 rows are appended:
        // 2 requests, 13 rows. Nine mean the list has ended, so there is one request and the rows
        // stay at 9.
        QTest::newRow("ten page on") << 10 << 2 << 13;
        QTest::newRow("nine do not") << 9 << 1 << 9;
    }
    void scrollingToTheEndLoadsTheNextPage() {
        QFETCH(int, firstPage);
        QFETCH(int, requests);
        QFETCH(int, rows);
        m_fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(firstPage)));
        // Replies for the same path are used in the order they were queued, so this one is the
        // second page. In the nine-row case it is never fetched.
        m_fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(3, u"更多"_s)));
        typeKeys(u"#a"_s);
        QTRY_VERIFY(panel()->isVisible());
        QScrollBar *bar = panel()->list()->verticalScrollBar();
        // The list has to scroll further than the trigger distance; otherwise its top would
        // already count as near the end and the next check would mean nothing. Rows are 40 high,
        // so even nine need 360, more than the panel's 300.
        QVERIFY(bar->maximum() > PostSuggestionPanel::scrollTriggerPx);
        // Near the top nothing is asked for.
        m_clock.advance(600);
        bar->setValue(bar->maximum() / 3);
        QCOMPARE(m_fake->requestCount(topicPath), 1);
        // Moves past the request guard again, so that the guard cannot be what holds back a
        // request at the end of the list.
        m_clock.advance(600);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(m_fake->requestCount(topicPath), requests);
        QTRY_COMPARE(panel()->list()->model()->rowCount(), rows);
        if (requests == 2)
            QCOMPARE(QUrlQuery(m_fake->requests().last().url).queryItemValue(u"page"_s), u"2"_s);
    }

    void keysMoveChooseAndClose() {
        m_fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(3)));
        // The topic begins after other text and a space, so the keyword must be found from the
        // cursor and not from the start of the line.
        typeKeys(u"x #话"_s);
        QTRY_VERIFY(panel()->isVisible());
        // Escape only closes the panel. The half-typed topic stays, and the next character opens
        // the panel again.
        QTest::keyClick(editor(), Qt::Key_Escape);
        QVERIFY(!panel()->isVisible());
        QCOMPARE(editor()->toPlainText(), u"x #话"_s);

        typeKeys(u"题"_s);
        QTRY_VERIFY(panel()->isVisible());
        // The reopened panel starts at row 0 again: Down, Down, Up goes 0, 1, 2, 1. Tab then takes
        // row 1, the topic "话题2", just as Return would.
        QTest::keyClick(editor(), Qt::Key_Down);
        QTest::keyClick(editor(), Qt::Key_Down);
        QTest::keyClick(editor(), Qt::Key_Up);
        QTest::keyClick(editor(), Qt::Key_Tab);
        QCOMPARE(editor()->toPlainText(), u"x #话题2 "_s);
        // With the panel closed Enter is a new line again.
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(editor()->toPlainText(), u"x #话题2 \n"_s);
    }

    void leavingTheFieldClosesThePanel() {
        m_fake->replyEnvelope(topicPath, 0, PostSuggestionFixtures::toJson(topics(3)));
        typeKeys(u"#话"_s);
        QTRY_VERIFY(panel()->isVisible());
        QVERIFY(editor()->hasFocus());
        // The panel is hidden within this call, as the next line does not wait. Losing focus
        // chooses nothing, so the typed text is left as it was.
        editor()->clearFocus();
        QVERIFY(!panel()->isVisible());
        QCOMPARE(editor()->toPlainText(), u"#话"_s);
    }

    void noTopicFoundOffersToAddIt() {
        // An empty but successful answer is what leads to the offer to add the topic. Searching
        // and saving use different paths, so each has its own scripted reply.
        m_fake->replyEnvelope(topicPath, 0, QJsonArray());
        m_fake->replyEnvelope(topicSavePath, 0, true);
        typeKeys(u"#新话题"_s);
        QTRY_VERIFY(panel()->isVisible());
        QCOMPARE(panel()->mode(), Mode::AddTopic);
        QVERIFY(panel()->addTopicLink()->isVisible());
        QCOMPARE(panel()->addTopicLink()->text(), u"添加此话题"_s);
        QCOMPARE(panel()->addTopicKeyword()->text(), u"新话题"_s);
        if (const QByteArray folder = qgetenv("TW_GRAB_DIR"); !folder.isEmpty())
            m_field->grab().save(QString::fromLocal8Bit(folder) + u"/post-body-add-topic.png"_s);

        QTest::mouseClick(panel()->addTopicLink(), Qt::LeftButton);
        // Checked before waiting for the save request: the text is completed at once and does not
        // depend on the backend's answer.
        QCOMPARE(editor()->toPlainText(), u"#新话题 "_s);
        QTRY_COMPARE(m_fake->requestCount(topicSavePath), 1);
        // The topic is saved without its "#" and without the space that was added to the text.
        QCOMPARE(QJsonDocument::fromJson(m_fake->requests().last().body).object(),
                 (QJsonObject{{u"topic"_s, u"新话题"_s}}));
    }

    void closeMarkSwitchesBetweenUsersAndTopics() {
        m_fake->replyEnvelope(userPath, 0, PostSuggestionFixtures::toJson(users(4)));
        typeKeys(u"@用"_s);
        QTRY_VERIFY(panel()->isVisible());
        QCOMPARE(panel()->mode(), Mode::Users);
        if (const QByteArray folder = qgetenv("TW_GRAB_DIR"); !folder.isEmpty())
            m_field->grab().save(QString::fromLocal8Bit(folder) + u"/post-body-users.png"_s);
        // Closing the user list turns the same keyword into a topic to add, and a second click
        // goes back. The mode is read right after each click, so the switch cannot wait for a
        // reply.
        QTest::mouseClick(panel()->closeMark(), Qt::LeftButton);
        QCOMPARE(panel()->mode(), Mode::AddTopic);
        QCOMPARE(panel()->addTopicKeyword()->text(), u"用"_s);
        QTest::mouseClick(panel()->closeMark(), Qt::LeftButton);
        QCOMPARE(panel()->mode(), Mode::Users);
        QCOMPARE(panel()->list()->model()->rowCount(), 4);
    }

    void pastingPastTheLimitIsCut() {
        // A controller of its own, because the limit is kept there and m_controller already serves
        // m_field with 2000. It is declared before the field, so it outlives it, and it borrows
        // the events and the client from m_backend.
        RichTextEditingController controller(
            std::make_shared<BackendPostSuggestionSource>(m_backend->events, *m_backend->client));
        PostContentInputWidget field(controller, u"我的正文…"_s, 3, 10, *m_images);
        QCOMPARE(field.counter()->text(), u"0/10"_s);
        field.setText(u"12345678"_s);
        QCOMPARE(field.counter()->text(), u"8/10"_s);
        // Arrives as one edit, like a paste. 8 + 6 = 14 is over the limit of 10, so only the first
        // two characters are kept and "cdef" is dropped.
        field.editor()->insertPlainText(u"abcdef"_s);
        QCOMPARE(field.editor()->toPlainText(), u"12345678ab"_s);
        QCOMPARE(field.text(), u"12345678ab"_s);
        QCOMPARE(field.counter()->text(), u"10/10"_s);
        // An emoji is never cut in half.
        field.setText(u"123456789"_s);
        // The emoji takes two UTF-16 units. 9 + 2 = 11 exceeds 10, and since the one free unit
        // could hold only half of it, it is left out entirely.
        field.editor()->insertPlainText(u"😀"_s);
        QCOMPARE(field.text(), u"123456789"_s);
    }

    void cursorStepsOverTheHiddenId() {
        m_field->setText(u"@ab{{{12}}} x"_s);
        // Position 3 is the end of the visible "@ab" and 11 the end of the id. Stepping through
        // the eight invisible positions between them would look like a stuck cursor, so one key
        // press crosses them in either direction.
        placeCursor(3);
        QTest::keyClick(editor(), Qt::Key_Right);
        QCOMPARE(editor()->textCursor().position(), 11);
        QTest::keyClick(editor(), Qt::Key_Left);
        QCOMPARE(editor()->textCursor().position(), 3);
    }
};

TW_TEST_WIDGETS_MAIN(PostContentInputTest)
#include "tst_postContentInput.moc"
