#pragma once

#include <QPlainTextEdit>
#include <QWidget>

class QToolButton;
class QPushButton;

namespace chatkit {

// The text field under the history: Enter sends, Shift+Enter starts a new line; the emoji button
// opens the emoji panel and "@" (typed in a group) asks for the member panel. The field never
// holds on to a message: what is sent leaves it, what is not stays (and becomes the draft).
class ChatInputField : public QWidget {
    Q_OBJECT
public:
    explicit ChatInputField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void insertText(const QString &text);
    // Puts "@name " at the cursor (after the "@" just typed, when there is one).
    void insertMention(const QString &name);
    void focusInput();
    QPlainTextEdit *editor() const { return m_editor; }
    QToolButton *emojiButton() const { return m_emoji; }
    QPushButton *sendButton() const { return m_send; }

signals:
    // The trimmed text to send; the field is emptied by the caller once it took it.
    void sendRequested(const QString &text);
    // "@" was typed.
    void mentionRequested();
    void emojiRequested(QPoint globalBottomLeft);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestSend();

    QPlainTextEdit *m_editor = nullptr;
    QToolButton *m_emoji = nullptr;
    QToolButton *m_mention = nullptr;
    QPushButton *m_send = nullptr;
    bool m_atTyped = false;
};

} // namespace chatkit
