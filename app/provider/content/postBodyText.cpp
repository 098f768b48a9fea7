/*
 * Finds topics and mentions in a body text with regular expressions and works out what a change or
 * a cursor position means for them. No text is kept between calls: each scan starts afresh, so
 * positions taken from an earlier text must not be used on a changed one. Words and mentions are
 * found separately and may overlap; lookup() and runs() settle which one wins. visibleText() is
 * built on runs(), so what is hidden is decided in one place.
 */
#include "provider/content/postBodyText.h"

#include <QRegularExpression>

#include <vector>

namespace {

// White space in the Unicode sense, so a full-width blank ends a word too.
constexpr auto options = QRegularExpression::UseUnicodePropertiesOption;

// Compiled once, on the first call, then shared. A second "#" does not end the word: "#a#b" is one
// topic named "a#b", and a lone "#" is none.
const QRegularExpression &topicPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(#([^\s<>]+))"), options);
    return pattern;
}

const QRegularExpression &userPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(@([^\s<>]+))"), options);
    return pattern;
}

// The name is matched lazily so that two mentions written back to back stay two mentions.
const QRegularExpression &mentionPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(@([^\s<>]+?)\{\{\{([0-9]+)\}\}\})"), options);
    return pattern;
}

// Matches come from left to right without overlapping, so both starts and ends rise through the
// list; lookup() relies on that order.
QList<PostBodyText::Word> words(const QRegularExpression &pattern, const QString &text) {
    QList<PostBodyText::Word> found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        found.append({match.capturedStart(), match.capturedLength(), match.captured(1)});
    }
    return found;
}

} // namespace

QList<PostBodyText::Word> PostBodyText::topicWords(const QString &text) {
    return words(topicPattern(), text);
}

QList<PostBodyText::Word> PostBodyText::userWords(const QString &text) {
    return words(userPattern(), text);
}

QList<PostBodyText::Mention> PostBodyText::mentions(const QString &text) {
    QList<Mention> found;
    for (auto it = mentionPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        found.append({match.capturedStart(), match.capturedLength(), match.captured(1), match.captured(2)});
    }
    return found;
}

bool PostBodyText::isCompletedMention(const QString &text, const Word &word) {
    // Anchored at the word's start, so a mention further on cannot answer for this word.
    const QRegularExpressionMatch match = mentionPattern().match(
        text, word.start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    // "@ab{{{12}}}x" fails here: the mention ends at 11, the word at 12.
    return match.hasMatch() && match.capturedEnd() == word.end();
}

std::optional<PostBodyText::Edit> PostBodyText::revertMention(const QString &before, const QString &after,
                                                              qsizetype cursor) {
    const qsizetype removed = before.size() - after.size();
    if (removed <= 0 || cursor < 0 || cursor > after.size())
        return std::nullopt;
    // Only a plain deletion of before[cursor, cursor + removed) counts: what was typed over a
    // selection must not be thrown away.
    const QStringView was(before);
    const QStringView now(after);
    if (now.left(cursor) != was.left(cursor) || now.mid(cursor) != was.mid(cursor + removed))
        return std::nullopt;
    for (const Mention &mention : mentions(before)) {
        // A deletion that begins right after the mention only deletes what it deletes.
        if (mention.start <= cursor && cursor < mention.end()) {
            QString text = before;
            // Built from `before`, so everything the deletion took comes back except the id part:
            // a backspace at the end of "hi @ab{{{12}}}" gives "hi @ab" with the cursor at 6.
            text.replace(mention.start, mention.length, u'@' + mention.name);
            return Edit{text, mention.nameEnd()};
        }
    }
    return std::nullopt;
}

PostBodyText::Lookup PostBodyText::lookup(const QString &text, qsizetype cursor) {
    Lookup result;
    const QList<Word> users = userWords(text);
    const QList<Word> topics = topicWords(text);
    // Stops at the first word ending past the cursor, so a cursor inside a word gets the index of
    // the word before it, or -1.
    const auto lastEndingBy = [cursor](const QList<Word> &words) {
        qsizetype index = -1;
        for (qsizetype i = 0; i < words.size() && words[i].end() <= cursor; ++i)
            index = i;
        return index;
    };
    result.userWord = lastEndingBy(users);
    result.topicWord = lastEndingBy(topics);
    if (text.isEmpty() || cursor <= 0 || cursor > text.size())
        return result;

    result.action = Lookup::Action::Reset;
    const QChar typed = text.at(cursor - 1);
    // In "#a@" the pattern sees a topic named "a@"; returning here keeps that from being looked
    // up.
    if (typed.isSpace() || typed == u'@' || typed == u'#')
        return result;
    const Word *user =
        result.userWord >= 0 && users[result.userWord].end() == cursor ? &users[result.userWord] : nullptr;
    const Word *topic = result.topicWord >= 0 && topics[result.topicWord].end() == cursor
                            ? &topics[result.topicWord]
                            : nullptr;
    if (user && (!topic || user->start > topic->start)) {
        if (!isCompletedMention(text, *user)) {
            result.action = Lookup::Action::Users;
            result.keyword = user->name;
        }
    } else if (topic) {
        result.action = Lookup::Action::Topics;
        result.keyword = topic->name;
    }
    return result;
}

// mentionPattern() must be able to read the token back, so the name may hold no white space, "<"
// or ">", and the id may not be negative: a minus sign is not a digit.
QString PostBodyText::mentionToken(const QString &name, qint64 id) {
    return u'@' + name + QStringLiteral("{{{") + QString::number(id) + QStringLiteral("}}}");
}

QList<PostBodyText::Run> PostBodyText::runs(const QString &text) {
    // One style per UTF-16 unit lets overlapping words settle unit by unit. In "#x@ab{{{12}}}" the
    // topic covers all 13 units, yet the runs come out as a mark of 5 and a hidden part of 8.
    std::vector<Style> styles(size_t(text.size()), Style::Plain);
    const auto paint = [&styles](qsizetype from, qsizetype to, Style style) {
        for (qsizetype i = from; i < to; ++i) {
            // A hidden id part stays hidden whatever word it also belongs to.
            if (styles[size_t(i)] != Style::Hidden)
                styles[size_t(i)] = style;
        }
    };
    for (const Mention &mention : mentions(text)) {
        paint(mention.nameEnd(), mention.end(), Style::Hidden);
        paint(mention.start, mention.nameEnd(), Style::Mark);
    }
    // An "@" word without an id is not painted at all and stays plain.
    for (const Word &topic : topicWords(text))
        paint(topic.start, topic.end(), Style::Mark);

    QList<Run> result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Style style = styles[size_t(i)];
        if (!result.isEmpty() && result.last().style == style)
            ++result.last().length;
        else
            result.append({i, 1, style});
    }
    return result;
}

QString PostBodyText::visibleText(const QString &text) {
    QString visible;
    for (const Run &run : runs(text)) {
        if (run.style != Style::Hidden)
            visible += text.mid(run.start, run.length);
    }
    return visible;
}
