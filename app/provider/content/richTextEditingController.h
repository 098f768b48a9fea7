#pragma once

#include "models/content/contentSuggestionData.h"
#include "provider/content/postBodyText.h"
#include "provider/content/postSuggestionSource.h"
#include "utils/clockTimer.h"
#include "utils/observable.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The post body field without its widgets: the saved text with its topic and mention tokens
// (PostBodyText), what a change of the text means, and the suggestion panel's state.
//
// The field reports every change the user makes (textEdited). A deletion that begins inside a
// completed mention turns the mention back into "@name"; the "#" or "@" word the cursor stands at
// the end of is looked up, the later-starting one when both end there; a blank, "#" or "@" just
// typed resets the suggestions. Choosing a suggestion completes the word ("#旅拍 ",
// "@ab{{{12}}}"); a completion is not an edit of the user's and looks nothing up.
//
// Suggestions come in pages of 10; fewer than 10 ends a kind's paging. One request per kind runs
// at a time and requests of both kinds together are spaced more than 500 ms apart (Clock). A
// request held back by that rule is not lost: the last one held back goes out once the interval
// has passed and the running request is answered, unless the text changed meanwhile. A reply
// that comes back after the text changed belongs to a word no longer typed and is dropped.
class RichTextEditingController : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 10;
    static constexpr qint64 requestGuardMs = 500;
    static constexpr int defaultMaxLength = 2000;

    explicit RichTextEditingController(std::shared_ptr<PostSuggestionSource> source,
                                       QObject *parent = nullptr);

    // The saved text (tokens with their ids) and the cursor in it; between changes this is also
    // the text of the previous change that a deletion is compared with.
    const QString &text() const { return m_text; }
    qsizetype cursor() const { return m_cursor; }
    // A body from elsewhere (a post loaded for editing): the cursor goes to its end and the
    // suggestions are reset.
    void setText(const QString &text);

    // The most characters the text may hold, id parts included; a completion that would pass it
    // is refused.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }

    // The user changed the field's text to `text` with the cursor at `cursor`. Finishes when the
    // suggestion request it started (if any) has its answer.
    QCoro::Task<> textEdited(QString text, qsizetype cursor);

    // Replaces the "#" word last typed by "#" + name + " "; false when there is no such word or
    // the result would be too long.
    bool completeTopic(const QString &name);
    // Replaces the "@" word last typed by the mention token of that user.
    bool completeMention(const QString &name, qint64 id);
    // "添加此话题": completes the topic with the word being looked up and creates it.
    QCoro::Task<> addTopic();

    // The lists were scrolled to their end: the next page for the same word.
    QCoro::Task<> loadMoreTopics();
    QCoro::Task<> loadMoreUsers();
    // The close marks of the panel switch it to the other kind.
    void showTopics() { m_showUserList.set(false); }
    void showUsers() { m_showUserList.set(true); }
    // Escape or leaving the field: the panel goes until the next lookup brings entries.
    void closePanel() { m_panelVisible.set(false); }

    // Indexes among the "@" and "#" words of the text of the word that ends last at or before
    // the cursor; -1 when there is none.
    qsizetype lastUserToken() const { return m_lastUserToken; }
    qsizetype lastTopicToken() const { return m_lastTopicToken; }
    const QString &keyword() const { return m_keyword; }

    const Observable<bool> &showUserList() const { return m_showUserList; }
    const Observable<bool> &panelVisible() const { return m_panelVisible; }
    const ObservableList<SearchUserListData> &users() const { return m_users.items; }
    const ObservableList<ContentTopicListData> &topics() const { return m_topics.items; }
    const Observable<bool> &userHasMore() const { return m_users.hasMore; }
    const Observable<bool> &topicHasMore() const { return m_topics.hasMore; }
    int userPage() const { return m_users.page; }
    int topicPage() const { return m_topics.page; }
    bool userRequestRunning() const { return m_users.running; }
    bool topicRequestRunning() const { return m_topics.running; }
    qint64 lastRequestAt() const { return m_lastRequestAt; }

signals:
    // The saved text changed, by the user or by the controller.
    void textChanged(const QString &text);
    // The controller rewrote the text (completion, a mention turned back, setText): the field
    // shows `text` with the cursor at `cursor`.
    void textRewritten(const QString &text, qsizetype cursor);

private:
    // One kind of suggestion: what came so far, the next page, whether more may come, and
    // whether a request for it is running.
    template <typename T> struct Suggestions {
        ObservableList<T> items;
        Observable<bool> hasMore{true};
        int page = 1;
        bool running = false;

        void reset();
    };

    enum class Kind { Topics, Users };

    void rewrite(QString text, qsizetype cursor);
    void setEdited(QString text, qsizetype cursor);
    // Replaces the `index`th word of `words` in the text by `token`.
    bool completeWord(const QList<PostBodyText::Word> &words, qsizetype index, const QString &token);
    void resetSuggestions();
    // Asks for the next page of `kind` for `word`; afterwards the panel shows that kind when it
    // has entries.
    QCoro::Task<> request(Kind kind, QString word);
    // Remembers the request just held back, to be sent when the rule allows.
    void owe(Kind kind, const QString &word);
    void scheduleOwed();
    void sendOwed();
    // The guarded request of one page of `list`; `fetch(page, word)` asks the source.
    // `showWhenNone`: a reply without entries still opens the panel.
    template <typename T, typename Fetch>
    QCoro::Task<> requestPage(Suggestions<T> &list, Kind kind, Fetch fetch, QString word, bool showWhenNone);

    std::shared_ptr<PostSuggestionSource> m_source;
    QString m_text;
    qsizetype m_cursor = 0;
    int m_maxLength = defaultMaxLength;

    qsizetype m_lastUserToken = -1;
    qsizetype m_lastTopicToken = -1;
    QString m_keyword;

    Observable<bool> m_showUserList{true};
    Observable<bool> m_panelVisible{false};
    Suggestions<SearchUserListData> m_users;
    Suggestions<ContentTopicListData> m_topics;
    qint64 m_lastRequestAt = 0;
    // Moves on with every change of the text and every reset; a reply or a held-back request of
    // an older generation answers a word no longer typed.
    quint64 m_generation = 0;
    struct OwedRequest {
        Kind kind = Kind::Topics;
        QString word;
        quint64 generation = 0;
    };
    std::optional<OwedRequest> m_owed;
    ClockTimer m_owedTimer;
};
