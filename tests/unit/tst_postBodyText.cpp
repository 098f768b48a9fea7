/*
 * Pins down how a post's raw text is read, where "#name" is a topic, "@name" a user word and
 * "@name{{{digits}}}" a completed mention. The same string is looked at in several ways: as words
 * with positions, as styled runs for drawing, as an edit to put right after a deletion, and as a
 * lookup for suggestions at the cursor. All of these are plain functions of their arguments, so
 * each test is a table of strings and positions. Positions count characters from 0 in the raw
 * text, hidden id parts included.
 */
#include "provider/content/postBodyText.h"

#include "testEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Action = PostBodyText::Lookup::Action;

namespace {

// Words as "start:name" so a table row reads at a glance.
QStringList describe(const QList<PostBodyText::Word> &words) {
    QStringList out;
    for (const PostBodyText::Word &word : words)
        out.append(u"%1:%2"_s.arg(word.start).arg(word.name));
    return out;
}

// Name and id go in with one arg call, so a "%3" inside a name would stay as it is and not be
// replaced by the id.
QStringList describe(const QList<PostBodyText::Mention> &mentions) {
    QStringList out;
    for (const PostBodyText::Mention &mention : mentions)
        out.append(u"%1:%2=%3"_s.arg(mention.start).arg(mention.name, mention.id));
    return out;
}

// One letter per character: p plain, m mark, h hidden.
QString styleString(const QString &text) {
    QString out;
    // The letters add up to the text's length only if the runs cover every character once, so
    // comparing the strings also reveals gaps and overlaps.
    for (const PostBodyText::Run &run : PostBodyText::runs(text)) {
        const QChar letter = run.style == PostBodyText::Style::Plain  ? u'p'
                             : run.style == PostBodyText::Style::Mark ? u'm'
                                                                      : u'h';
        out += QString(run.length, letter);
    }
    return out;
}

} // namespace

class PostBodyTextTest : public QObject {
    Q_OBJECT

private slots:
    // The three lists are independent views of one text. A user word keeps the raw id part, as in
    // "ab{{{12}}}", while a mention splits it into name and id.
    void findsWordsAndMentions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("mentions");

        // The start is the position of the mark and the name leaves the mark out: "#旅拍" fills 0 to
        // 2, the blank is 3, so the @ stands at 4.
        QTest::newRow("topic, mention, plain") << u"#旅拍 @ab{{{12}}} hi"_s << QStringList{u"0:旅拍"_s}
                                               << QStringList{u"4:ab{{{12}}}"_s} << QStringList{u"4:ab=12"_s};
        QTest::newRow("angle brackets end a word")
            << u"#a<b> @c>d"_s << QStringList{u"0:a"_s} << QStringList{u"6:c"_s} << QStringList{};
        // A full-width blank is white space as much as an ordinary one.
        QTest::newRow("full-width blank ends a word")
            << u"#旅\u3000拍 @张\u3000三"_s << QStringList{u"0:旅"_s} << QStringList{u"5:张"_s}
            << QStringList{};
        // An @ does not end a user word, so there is one word but two mentions. The first mention
        // fills 0 to 8, which puts the second at 9.
        QTest::newRow("mentions back to back stay two")
            << u"@a{{{1}}}@b{{{2}}}"_s << QStringList{} << QStringList{u"0:a{{{1}}}@b{{{2}}}"_s}
            << QStringList{u"0:a=1"_s, u"9:b=2"_s};
        // With letters or nothing between the braces the text remains an ordinary user word,
        // braces included, and no mention is found.
        QTest::newRow("id must be digits")
            << u"@ab{{{x1}}} @cd{{{}}}"_s << QStringList{} << QStringList{u"0:ab{{{x1}}}"_s, u"12:cd{{{}}}"_s}
            << QStringList{};
        // A mark followed by a blank, a line break or the end has no name and yields no word.
        QTest::newRow("bare marks are no words")
            << u"# @ #\n@"_s << QStringList{} << QStringList{} << QStringList{};
        // No blank is needed before a mark; a word may begin in the middle of other text.
        QTest::newRow("word inside other text")
            << u"a#b c@d"_s << QStringList{u"1:b"_s} << QStringList{u"5:d"_s} << QStringList{};
    }
    void findsWordsAndMentions() {
        QFETCH(QString, text);
        QFETCH(QStringList, topics);
        QFETCH(QStringList, users);
        QFETCH(QStringList, mentions);
        QCOMPARE(describe(PostBodyText::topicWords(text)), topics);
        QCOMPARE(describe(PostBodyText::userWords(text)), users);
        QCOMPARE(describe(PostBodyText::mentions(text)), mentions);
    }

    // The visible text is the raw text without the characters styled h. Each row's style string
    // must therefore be as long as its raw text.
    void drawsMarksAndHidesIds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("styles");
        QTest::addColumn<QString>("visible");

        // The @ and the name make three m; the braces and the two digits make 3 + 2 + 3 = 8 h.
        QTest::newRow("completed mention") << u"@ab{{{12}}}"_s << u"mmmhhhhhhhh"_s << u"@ab"_s;
        QTest::newRow("topic among plain text") << u"hi #t x"_s << u"pppmmpp"_s << u"hi #t x"_s;
        // A user word is only marked once it has an id, whereas a topic is marked as soon as it
        // has a name.
        QTest::newRow("unfinished mention stays plain") << u"a @b"_s << u"pppp"_s << u"a @b"_s;
        QTest::newRow("two mentions and a topic")
            << u"@a{{{1}}} #x @bc{{{23}}}"_s << u"mmhhhhhhhpmmpmmmhhhhhhhh"_s << u"@a #x @bc"_s;
        // A topic word running into a mention: the id part stays hidden all the same.
        QTest::newRow("topic containing a mention") << u"#x@a{{{1}}}"_s << u"mmmmhhhhhhh"_s << u"#x@a"_s;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void drawsMarksAndHidesIds() {
        QFETCH(QString, text);
        QFETCH(QString, styles);
        QFETCH(QString, visible);
        QCOMPARE(styleString(text), styles);
        QCOMPARE(PostBodyText::visibleText(text), visible);
    }

    void tokens() {
        // The topic token brings its own closing blank, so text typed after it does not join the
        // word. The mention token has none, since its braces already close it.
        QCOMPARE(PostBodyText::topicToken(u"旅拍"_s), u"#旅拍 "_s);
        QCOMPARE(PostBodyText::mentionToken(u"ab"_s, 12), u"@ab{{{12}}}"_s);
        const QString text = u"x @ab{{{12}}}"_s;
        QVERIFY(PostBodyText::isCompletedMention(text, PostBodyText::userWords(text).first()));
        // The user word runs on to the blank or the end, so one letter after the braces makes it
        // "ab{{{12}}}c", which no longer counts as a completed mention.
        const QString longer = u"x @ab{{{12}}}c"_s;
        QVERIFY(!PostBodyText::isCompletedMention(longer, PostBodyText::userWords(longer).first()));
    }

    // The cursor is given for the text after the deletion, the new cursor for the text after the
    // revert. In each reverting row the result is the text before the deletion with the touched
    // mention cut down to "@name" and the cursor right behind it.
    void deletionRevertsTouchedMention_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("reverts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("newCursor");

        QTest::newRow("backspace at the end")
            << u"@ab{{{12}}}"_s << u"@ab{{{12}}"_s << 10 << true << u"@ab"_s << 3;
        // The mention starts at 2 and "@ab" is three long, so the cursor lands on 5, although the
        // deletion happened at 8.
        QTest::newRow("backspace inside the id")
            << u"x @ab{{{12}}} y"_s << u"x @ab{{{2}}} y"_s << 8 << true << u"x @ab y"_s << 5;
        // The name is taken from the text before the deletion, so the lost "a" comes back.
        QTest::newRow("backspace inside the name")
            << u"@ab{{{12}}}"_s << u"@b{{{12}}}"_s << 1 << true << u"@ab"_s << 3;
        QTest::newRow("delete key on the @")
            << u"@ab{{{12}}}"_s << u"ab{{{12}}}"_s << 0 << true << u"@ab"_s << 3;
        // Only the touched mention is reverted. The second starts at 10, and 10 plus the length of
        // "@b" gives 12.
        QTest::newRow("second of two mentions")
            << u"@a{{{1}}} @b{{{2}}}"_s << u"@a{{{1}}} @b{{{2}}"_s << 18 << true << u"@a{{{1}}} @b"_s << 12;
        // Nine characters from position 5 on were removed, reaching into "tail". The whole tail is
        // restored, as only the id part is given up.
        QTest::newRow("selection from inside running past it")
            << u"@ab{{{12}}} tail"_s << u"@ab{{il"_s << 5 << true << u"@ab tail"_s << 3;
        // The mention fills 0 to 10 and the deleted character was at 11. Deletions that merely
        // border on a mention, here or in the next row, are left alone.
        QTest::newRow("character right after the mention")
            << u"@ab{{{12}}}x"_s << u"@ab{{{12}}}"_s << 11 << false << QString() << 0;
        QTest::newRow("character right before the mention")
            << u"x@ab{{{12}}}"_s << u"@ab{{{12}}}"_s << 0 << false << QString() << 0;
        // Typing over a selected mention keeps what was typed.
        QTest::newRow("typed over a selection") << u"@ab{{{12}}}"_s << u"z"_s << 1 << false << QString() << 0;
        // Without an id there is nothing to revert, and deleting a letter of the name is ordinary
        // editing.
        QTest::newRow("unfinished mention") << u"@abc"_s << u"@ab"_s << 3 << false << QString() << 0;
        QTest::newRow("not shorter") << u"@ab{{{12}}}"_s << u"@ab{{{12}}}"_s << 5 << false << QString() << 0;
    }
    void deletionRevertsTouchedMention() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(bool, reverts);
        QFETCH(QString, text);
        QFETCH(int, newCursor);
        const std::optional<PostBodyText::Edit> edit = PostBodyText::revertMention(before, after, cursor);
        QCOMPARE(edit.has_value(), reverts);
        // The edit is only read when there is one. The text and cursor of the other rows are
        // fillers and are not compared.
        if (reverts)
            QCOMPARE(*edit, (PostBodyText::Edit{text, newCursor}));
    }

    // The two numbers are indexes into the user and topic word lists, or -1. In these rows each is
    // the last word that ends at or before the cursor, even when the lookup asks for the other
    // kind or for nothing.
    void looksUpTheWordBeingTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("userWord");
        QTest::addColumn<int>("topicWord");

        QTest::newRow("#旅") << u"#旅"_s << 2 << Action::Topics << u"旅"_s << -1 << 0;
        QTest::newRow("#a @b asks users for b") << u"#a @b"_s << 5 << Action::Users << u"b"_s << 0 << 0;
        // The @ word starts behind the cursor, so it plays no part and its index is -1.
        QTest::newRow("cursor back after #a") << u"#a @b"_s << 2 << Action::Topics << u"a"_s << -1 << 0;
        QTest::newRow("@x #y asks topics for y") << u"@x #y"_s << 5 << Action::Topics << u"y"_s << 0 << 0;
        // Both words end at the cursor: the topic "a@b" from 0 and the user word "b" from 2. The
        // later start wins, so users are looked up.
        QTest::newRow("later start decides") << u"#a@b"_s << 4 << Action::Users << u"b"_s << 0 << 0;
        QTest::newRow("second @ word") << u"@a x @bc"_s << 8 << Action::Users << u"bc"_s << 1 << -1;
        // A lone mark is not a word yet, so there is no keyword; suggestions are reset and not
        // searched for with an empty string.
        QTest::newRow("just typed #") << u"ab #"_s << 4 << Action::Reset << QString() << -1 << -1;
        QTest::newRow("just typed @") << u"#t @"_s << 4 << Action::Reset << QString() << -1 << 0;
        QTest::newRow("blank after a topic") << u"#旅 "_s << 3 << Action::Reset << QString() << -1 << 0;
        QTest::newRow("new line after a topic") << u"#旅\n"_s << 3 << Action::Reset << QString() << -1 << 0;
        QTest::newRow("full-width blank") << u"@张\u3000"_s << 3 << Action::Reset << QString() << 0 << -1;
        // Typing on after a finished word does not bring its suggestions back.
        QTest::newRow("plain word after a mention word")
            << u"@ab hello"_s << 9 << Action::Reset << QString() << 0 << -1;
        QTest::newRow("completed mention") << u"@ab{{{12}}}"_s << 11 << Action::Reset << QString() << 0 << -1;
        // The word runs on past the cursor, so it counts neither as the word being typed nor as
        // one before the cursor.
        QTest::newRow("inside a word") << u"#abxc"_s << 4 << Action::Reset << QString() << -1 << -1;
        QTest::newRow("plain text") << u"hello"_s << 5 << Action::Reset << QString() << -1 << -1;
        // None differs from Reset: with nothing in front of the cursor there is no typing to react
        // to.
        QTest::newRow("cursor at the start") << u"#abc"_s << 0 << Action::None << QString() << -1 << -1;
        QTest::newRow("empty text") << QString() << 0 << Action::None << QString() << -1 << -1;
    }
    void looksUpTheWordBeingTyped() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(Action, action);
        QFETCH(QString, keyword);
        QFETCH(int, userWord);
        QFETCH(int, topicWord);
        const PostBodyText::Lookup lookup = PostBodyText::lookup(text, cursor);
        QCOMPARE(lookup.action, action);
        QCOMPARE(lookup.keyword, keyword);
        QCOMPARE(lookup.userWord, userWord);
        QCOMPARE(lookup.topicWord, topicWord);
    }
};

TW_TEST_GUILESS_MAIN(PostBodyTextTest)
#include "tst_postBodyText.moc"
