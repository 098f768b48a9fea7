/*
 * Turns each edit of the field into a new saved text, a lookup of the word at the cursor and, if
 * needed, a request for suggestions. textEdited() stores the text first, then resets the lists,
 * then asks for a page, because m_generation marks which text a request belongs to. requestPage()
 * either sends at once or leaves the request in the single m_owed slot, which the timer and the
 * end of a running request try to send again. Coroutines may outlive the controller, so its
 * members are touched after a wait only once a QPointer has been checked.
 */
#include "provider/content/richTextEditingController.h"

#include "utils/clock.h"
#include "utils/taskUtils.h"

#include <QPointer>

#include <algorithm>
#include <utility>

// `running` is left alone: a request still under way keeps its kind busy until requestPage() gets
// the answer.
template <typename T> void RichTextEditingController::Suggestions<T>::reset() {
    items.set({});
    hasMore.set(true);
    page = 1;
}

RichTextEditingController::RichTextEditingController(std::shared_ptr<PostSuggestionSource> source,
                                                     QObject *parent)
    : QObject(parent)
    , m_source(std::move(source)) {
    m_owedTimer.setSingleShot(true);
    connect(&m_owedTimer, &ClockTimer::timeout, this, &RichTextEditingController::sendOwed);
}

void RichTextEditingController::setText(const QString &text) {
    ++m_generation;
    resetSuggestions();
    m_lastUserToken = m_lastTopicToken = -1;
    rewrite(text, text.size());
}

// Text and cursor are stored before the signals, so a slot reading them sees the new state.
// textRewritten goes out even for an unchanged text, since the field may be showing something
// else.
void RichTextEditingController::rewrite(QString text, qsizetype cursor) {
    const bool changed = text != m_text;
    m_text = std::move(text);
    m_cursor = cursor;
    emit textRewritten(m_text, m_cursor);
    if (changed)
        emit textChanged(m_text);
}

void RichTextEditingController::setEdited(QString text, qsizetype cursor) {
    m_text = std::move(text);
    m_cursor = cursor;
    emit textChanged(m_text);
}

QCoro::Task<> RichTextEditingController::textEdited(QString text, qsizetype cursor) {
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    // Only the cursor moved, or the field reported a rewritten text back; neither starts a lookup.
    if (text == m_text) {
        m_cursor = cursor;
        co_return;
    }
    // Needed here too, because the None case below resets nothing and older replies must still be
    // dropped.
    ++m_generation;
    if (text.size() < m_text.size()) {
        m_panelVisible.set(false);
        // m_text must still be the text before the edit here. After a revert the cursor stands
        // behind "@ab", so the lookup below searches users for "ab" again.
        if (std::optional<PostBodyText::Edit> reverted = PostBodyText::revertMention(m_text, text, cursor))
            rewrite(reverted->text, reverted->cursor);
        else
            setEdited(std::move(text), cursor);
    } else {
        setEdited(std::move(text), cursor);
    }

    const PostBodyText::Lookup lookup = PostBodyText::lookup(m_text, m_cursor);
    m_lastUserToken = lookup.userWord;
    m_lastTopicToken = lookup.topicWord;
    switch (lookup.action) {
    case PostBodyText::Lookup::Action::None:
        break;
    case PostBodyText::Lookup::Action::Reset:
        resetSuggestions();
        break;
    case PostBodyText::Lookup::Action::Users:
        resetSuggestions();
        m_showUserList.set(true);
        m_keyword = lookup.keyword;
        co_await request(Kind::Users, m_keyword);
        break;
    case PostBodyText::Lookup::Action::Topics:
        resetSuggestions();
        m_showUserList.set(false);
        m_keyword = lookup.keyword;
        co_await request(Kind::Topics, m_keyword);
        break;
    }
}

bool RichTextEditingController::completeTopic(const QString &name) {
    return completeWord(PostBodyText::topicWords(m_text), m_lastTopicToken, PostBodyText::topicToken(name));
}

bool RichTextEditingController::completeMention(const QString &name, qint64 id) {
    return completeWord(PostBodyText::userWords(m_text), m_lastUserToken,
                        PostBodyText::mentionToken(name, id));
}

bool RichTextEditingController::completeWord(const QList<PostBodyText::Word> &words, qsizetype index,
                                             const QString &token) {
    if (index < 0 || index >= words.size())
        return false;
    const PostBodyText::Word &word = words[index];
    // Checked before anything changes, so a refusal leaves text and panel as they were. In "hi
    // #tr", the token "#trip " gives 6 - 3 + 6 = 9 characters.
    if (m_text.size() - word.length + token.size() > m_maxLength)
        return false;
    QString text = m_text;
    text.replace(word.start, word.length, token);
    resetSuggestions();
    rewrite(std::move(text), word.start + token.size());
    return true;
}

QCoro::Task<> RichTextEditingController::addTopic() {
    const QString topic = m_keyword;
    // The text is completed first; a topic that does not fit is not created either.
    if (topic.isEmpty() || !completeTopic(topic))
        co_return;
    // The local pointer keeps the source alive through the wait, even if the controller goes.
    const std::shared_ptr<PostSuggestionSource> source = m_source;
    auto created = source->createTopic(topic);
    co_await created;
}

// Without a reset, so the reply is added to the entries already listed.
QCoro::Task<> RichTextEditingController::loadMoreTopics() {
    if (!m_keyword.isEmpty())
        co_await request(Kind::Topics, m_keyword);
}

QCoro::Task<> RichTextEditingController::loadMoreUsers() {
    if (!m_keyword.isEmpty())
        co_await request(Kind::Users, m_keyword);
}

void RichTextEditingController::resetSuggestions() {
    ++m_generation;
    m_users.reset();
    m_topics.reset();
    m_panelVisible.set(false);
}

QCoro::Task<> RichTextEditingController::request(Kind kind, QString word) {
    const std::shared_ptr<PostSuggestionSource> source = m_source;
    QPointer<RichTextEditingController> self(this);
    if (kind == Kind::Topics) {
        auto fetch = [source](int page, const QString &keyword) {
            return source->fetchTopics(page, pageSize, keyword);
        };
        auto task = requestPage(m_topics, kind, fetch, word, true);
        co_await task;
        if (self && !m_topics.items.value().isEmpty())
            m_showUserList.set(false);
    } else {
        auto fetch = [source](int page, const QString &keyword) {
            return source->fetchUsers(page, pageSize, keyword);
        };
        auto task = requestPage(m_users, kind, fetch, word, false);
        co_await task;
        if (self && !m_users.items.value().isEmpty())
            m_showUserList.set(true);
    }
}

template <typename T, typename Fetch>
QCoro::Task<> RichTextEditingController::requestPage(Suggestions<T> &list, Kind kind, Fetch fetch,
                                                     QString word, bool showWhenNone) {
    const qint64 now = Clock::instance().nowMs();
    // The interval is shared by both kinds. With the last request at 1000, one at 1500 is held
    // back and one at 1501 passes.
    if (now - m_lastRequestAt <= requestGuardMs) {
        owe(kind, word);
        co_return;
    }
    // Set before the checks below, so a request stopped by them also restarts the interval.
    m_lastRequestAt = now;
    if (list.running) {
        owe(kind, word);
        co_return;
    }
    if (!list.hasMore.value())
        co_return;

    list.running = true;
    // Taken before the wait, to tell afterwards whether the reply still belongs to the current
    // text.
    const quint64 generation = m_generation;
    QPointer<RichTextEditingController> self(this);
    auto task = fetch(list.page, word);
    const std::optional<QList<T>> reply = co_await task;
    if (!self)
        co_return;
    // Cleared for failed and outdated replies too, or this kind could not send again.
    list.running = false;
    // A failure adds nothing and keeps the paging as it was; a reply to an older text is dropped.
    if (reply && generation == m_generation) {
        if (reply->isEmpty()) {
            if (showWhenNone)
                m_panelVisible.set(true);
            list.hasMore.set(false);
        } else {
            list.items.update([&reply](QList<T> &items) { items.append(*reply); });
            ++list.page;
            m_panelVisible.set(true);
            // 7 entries end the paging; a full 10 leave it open, and the next page may then turn
            // out empty.
            if (reply->size() < pageSize)
                list.hasMore.set(false);
        }
    }
    scheduleOwed();
}

void RichTextEditingController::owe(Kind kind, const QString &word) {
    // There is one slot for both kinds, so a newer request replaces the one waiting.
    m_owed = OwedRequest{kind, word, m_generation};
    scheduleOwed();
}

void RichTextEditingController::scheduleOwed() {
    if (!m_owed)
        return;
    if (m_owed->generation != m_generation) {
        m_owed.reset();
        return;
    }
    const qint64 waited = Clock::instance().nowMs() - m_lastRequestAt;
    // One past the guard, because exactly 500 ms is still refused: after 200 ms the wait is 301. A
    // time already past becomes 1.
    m_owedTimer.start(std::max<qint64>(1, requestGuardMs + 1 - waited));
}

void RichTextEditingController::sendOwed() {
    if (!m_owed || m_owed->generation != m_generation) {
        m_owed.reset();
        return;
    }
    const bool running = m_owed->kind == Kind::Topics ? m_topics.running : m_users.running;
    // Still answering the request before it: its end schedules this one again.
    if (running)
        return;
    // Another request may have gone out since the timer was set.
    if (Clock::instance().nowMs() - m_lastRequestAt <= requestGuardMs) {
        scheduleOwed();
        return;
    }
    // The slot is emptied before sending, so if the request is held back again, the entry owe()
    // writes is kept.
    const OwedRequest owed = *std::exchange(m_owed, std::nullopt);
    runFor(this, request(owed.kind, owed.word));
}
