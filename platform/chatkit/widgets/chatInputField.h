#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

class QToolButton;
class QPushButton;

namespace chatkit {

// The text field under the history: Enter sends, Shift+Enter starts a new line; the emoji button
// opens the emoji panel. "@" (typed, or the @ button) starts a mention: what follows it is the
// query of the member panel, and while the mention is open the field hands Up, Down, Enter, Tab and
// Esc to the panel. A chosen member goes in as "@name " of which "@name" is one token: the cursor
// steps over it and Backspace or Delete take it whole; the tokens left when sending are the
// message's mentions. The field never holds on to a message: what is sent leaves it, what is not
// stays (and becomes the draft).
class ChatInputField : public QWidget {
    Q_OBJECT
public:
    explicit ChatInputField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void insertText(const QString &text);
    // Puts the token "@name" and a space where the open mention's "@query" is (else at the cursor).
    void insertMention(const QString &userID, const QString &name);
    // The user ids of the mention tokens in the field, in order, each once.
    QStringList mentionedUserIDs() const;
    bool isMentionOpen() const { return m_atPosition >= 0; }
    // Mentions are for group chats: without them "@" is an ordinary character (the default).
    void setMentionsEnabled(bool enabled);
    void focusInput();
    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *emojiButton() const { return m_emoji; }
    QToolButton *mentionButton() const { return m_mention; }
    QPushButton *sendButton() const { return m_send; }

signals:
    // The trimmed text to send; the field is emptied by the caller once it took it.
    void sendRequested(const QString &text);
    // A mention was started ("@" typed or the @ button).
    void mentionRequested();
    // What follows the open mention's "@" changed.
    void mentionQueryChanged(const QString &query);
    // Up, Down, Enter, Tab or Esc while a mention is open.
    void mentionKeyPressed(int key);
    // The open mention ended (picked, cancelled, or typed away).
    void mentionEnded();
    void emojiRequested(QPoint globalBottomLeft);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestSend();
    void startMention();
    void endMention();
    void followCursor();
    // The mention token the character at `position` belongs to: its start and length; length 0
    // for none.
    std::pair<int, int> tokenAt(int position) const;

    QPlainTextEdit *m_editor = nullptr;
    QToolButton *m_emoji = nullptr;
    QToolButton *m_mention = nullptr;
    QPushButton *m_send = nullptr;
    bool m_mentionsEnabled = false;
    int m_atPosition = -1; // where the open mention's "@" stands
    int m_lastCursor = 0;
};

} // namespace chatkit
