#pragma once

#include <QList>
#include <QString>

#include <optional>

// The rules of a post's body text, as it is saved: "#" words are topics, "@" words are mentions,
// and a completed mention carries the user's id after the name, "@ab{{{12}}}", which the field
// keeps in the text but does not show. Word characters are anything but white space, "<" and
// ">". Offsets are UTF-16 positions in the text, as the text field counts them.
class PostBodyText {
public:
    // A "#" or "@" word: where it stands and its name (the word without its mark).
    struct Word {
        qsizetype start = 0;
        qsizetype length = 0;
        QString name;

        qsizetype end() const { return start + length; }
        bool operator==(const Word &) const = default;
    };

    // A completed mention "@" + name + "{{{" + id + "}}}".
    struct Mention {
        qsizetype start = 0;
        qsizetype length = 0;
        QString name;
        QString id;

        qsizetype end() const { return start + length; }
        // Where the hidden id part begins: right after the name.
        qsizetype nameEnd() const { return start + 1 + name.size(); }
    };

    enum class Style { Plain, Mark, Hidden };

    // A stretch of text drawn in one style.
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        Style style = Style::Plain;

        bool operator==(const Run &) const = default;
    };

    // A text with the cursor in it.
    struct Edit {
        QString text;
        qsizetype cursor = 0;

        bool operator==(const Edit &) const = default;
    };

    // What the text just before the cursor asks of the suggestion panel.
    struct Lookup {
        enum class Action {
            None,   // nothing (empty text, cursor at the start)
            Reset,  // close and empty the suggestions
            Users,  // look up users for `keyword`
            Topics, // look up topics for `keyword`
        };
        Action action = Action::None;
        QString keyword;
        // Index among the "@" words and among the "#" words of the last one that ends at or
        // before the cursor; -1 when there is none.
        qsizetype userWord = -1;
        qsizetype topicWord = -1;

        bool operator==(const Lookup &) const = default;
    };

    static QList<Word> topicWords(const QString &text);
    static QList<Word> userWords(const QString &text);
    static QList<Mention> mentions(const QString &text);
    // Whether `word` of `text` is exactly a completed mention (nothing left to look up).
    static bool isCompletedMention(const QString &text, const Word &word);

    // The field went from `before` to the shorter `after` with the cursor at `cursor`. When that
    // was a deletion beginning inside a completed mention of `before`, the answer is `before`
    // with that mention turned back into "@" + name and the cursor after the name: the id is
    // dropped and nothing else is deleted. Nothing when the mention stays as it is.
    static std::optional<Edit> revertMention(const QString &before, const QString &after, qsizetype cursor);

    // The character before the cursor decides: a white space, "@" or "#" resets; otherwise the
    // "@" or "#" word the cursor stands at the end of is looked up — the one starting later when
    // it is both ("#a@b" looks up users for "b"). A word further back is finished and is not
    // looked up again, nor is a completed mention: both reset.
    static Lookup lookup(const QString &text, qsizetype cursor);

    static QString topicToken(const QString &name) { return u'#' + name + u' '; }
    static QString mentionToken(const QString &name, qint64 id);

    // The text cut into styled runs, in order, covering all of it: topics and the names of
    // mentions as marks, the id parts of mentions hidden, the rest plain. Where a topic word
    // runs into a mention, the mention's id part stays hidden.
    static QList<Run> runs(const QString &text);
    // The text as the reader sees it: every mention without its id part.
    static QString visibleText(const QString &text);
};
