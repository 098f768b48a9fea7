/*
 * Builds the input field and runs its mentions on top of a plain text editor. A mention token is
 * just a run of characters whose format carries the user id, so the document itself holds the
 * mentions and no separate list has to follow edits. Keys pass through eventFilter() before the
 * editor gets them, while followCursor() reacts after each text or cursor change. Both depend on
 * m_atPosition, which is -1 unless a mention is open; insertMention() turns the open query into a
 * token.
 */
#include "chatkit/widgets/chatInputField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chatkit {

namespace {
// The character format property that makes characters a mention token; its value is the user id.
constexpr int mentionProperty = QTextFormat::UserProperty + 1;
} // namespace

ChatInputField::ChatInputField(QWidget *parent)
    : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 10);
    layout->setSpacing(4);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(6);
    m_emoji = new QToolButton(this);
    m_emoji->setToolTip(u"表情"_s);
    m_emoji->setAutoRaise(true);
    m_mention = new QToolButton(this);
    m_mention->setToolTip(u"@成员"_s);
    m_mention->setAutoRaise(true);
    m_mention->hide();
    tools->addWidget(m_emoji);
    tools->addWidget(m_mention);
    tools->addStretch();
    layout->addLayout(tools);
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(u"输入消息，Enter 发送，Shift+Enter 换行"_s);
    m_editor->setTabChangesFocus(true);
    m_editor->installEventFilter(this);
    layout->addWidget(m_editor, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_send = new QPushButton(u"发送"_s, this);
    bottom->addWidget(m_send);
    layout->addLayout(bottom);

    connect(m_send, &QPushButton::clicked, this, &ChatInputField::requestSend);
    connect(m_emoji, &QToolButton::clicked, this,
            [this] { emit emojiRequested(m_emoji->mapToGlobal(QPoint(0, -4))); });
    connect(m_mention, &QToolButton::clicked, this, [this] {
        m_editor->setFocus();
        startMention();
    });
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, &ChatInputField::followCursor);
    // Both signals are needed: deleting ahead of the cursor changes the text without moving it.
    // Typing can fire both, so listeners may get the same query twice.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &ChatInputField::followCursor);
}

QString ChatInputField::text() const {
    return m_editor->toPlainText();
}

void ChatInputField::setText(const QString &text) {
    // The position of an open "@" means nothing in the new text. Plain text brings no formats
    // either, so no tokens exist afterwards.
    endMention();
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
}

void ChatInputField::insertText(const QString &text) {
    m_editor->insertPlainText(text);
    m_editor->setFocus();
}

void ChatInputField::focusInput() {
    m_editor->setFocus();
}

void ChatInputField::setMentionsEnabled(bool enabled) {
    m_mentionsEnabled = enabled;
    m_mention->setVisible(enabled);
    if (!enabled)
        endMention();
}

void ChatInputField::startMention() {
    m_editor->textCursor().insertText(u"@"_s, QTextCharFormat());
    // The cursor now stands behind the "@": inserted at 3, it leaves the cursor at 4 and the
    // mention at 3.
    m_atPosition = m_editor->textCursor().position() - 1;
    emit mentionRequested();
    // Sent by hand, because followCursor() ran during the insertion, before m_atPosition pointed
    // at this "@".
    emit mentionQueryChanged({});
}

void ChatInputField::endMention() {
    if (m_atPosition < 0)
        return;
    m_atPosition = -1;
    emit mentionEnded();
}

void ChatInputField::insertMention(const QString &userID, const QString &name) {
    QTextCursor cursor = m_editor->textCursor();
    // Selects "@query" so that the token replaces it: in "hi @an" with the cursor at 6 and the "@"
    // at 3, characters 3 to 5 go.
    if (m_atPosition >= 0 && cursor.position() > m_atPosition) {
        cursor.setPosition(m_atPosition);
        cursor.setPosition(m_editor->textCursor().position(), QTextCursor::KeepAnchor);
    }
    // Must be reset before the insertion, whose change signals run followCursor(); that would
    // otherwise take the edit for typing in the query.
    m_atPosition = -1;
    QTextCharFormat token;
    token.setProperty(mentionProperty, userID);
    token.setForeground(QColor(0xFF147AFF));
    cursor.insertText(u'@' + name, token);
    // The space has an empty format, which ends the token and keeps it apart from whatever
    // follows.
    cursor.insertText(u" "_s, QTextCharFormat());
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
    emit mentionEnded();
}

QStringList ChatInputField::mentionedUserIDs() const {
    QStringList ids;
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Characters without the property give an empty string here, so ordinary text is
            // skipped.
            const QString id = it.fragment().charFormat().property(mentionProperty).toString();
            if (!id.isEmpty() && !ids.contains(id))
                ids.append(id);
        }
    }
    return ids;
}

std::pair<int, int> ChatInputField::tokenAt(int position) const {
    const QTextBlock block = m_editor->document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The range is half open: a token at 3 of length 5 owns positions 3 to 7, and 8 is already
        // outside.
        if (fragment.position() <= position && position < fragment.position() + fragment.length())
            return fragment.charFormat().hasProperty(mentionProperty)
                       ? std::pair(fragment.position(), fragment.length())
                       : std::pair(0, 0);
    }
    return {0, 0};
}

void ChatInputField::followCursor() {
    QTextCursor cursor = m_editor->textCursor();
    const int position = cursor.position();
    // The cursor never rests inside a token: it goes to the side it came from.
    if (!cursor.hasSelection() && position > 0) {
        // Looks at the character before the cursor. For a token on 3 to 7, arriving at 4 from 3
        // jumps to 8, and arriving at 7 from 8 jumps to 3; resting at 3 or 8 is allowed.
        const auto [start, length] = tokenAt(position - 1);
        if (length > 0 && position < start + length) {
            cursor.setPosition(position < m_lastCursor ? start : start + length);
            // Stored first, since setTextCursor() re-enters this method through the cursor signal.
            // That nested call does the mention checks, hence the return.
            m_lastCursor = cursor.position();
            m_editor->setTextCursor(cursor);
            return;
        }
    }
    m_lastCursor = position;
    if (m_atPosition < 0)
        return;
    const QString all = m_editor->toPlainText();
    // The mention lives only while its "@" is still in place and the cursor is behind it.
    if (position <= m_atPosition || m_atPosition >= all.size() || all.at(m_atPosition) != u'@') {
        endMention();
        return;
    }
    // For "hi @an" with the cursor at 6 this takes two characters from 4 on: "an".
    const QString query = all.mid(m_atPosition + 1, position - m_atPosition - 1);
    if (std::any_of(query.cbegin(), query.cend(), [](QChar c) { return c.isSpace(); })) {
        endMention();
        return;
    }
    emit mentionQueryChanged(query);
}

void ChatInputField::requestSend() {
    const QString trimmed = m_editor->toPlainText().trimmed();
    if (!trimmed.isEmpty())
        emit sendRequested(trimmed);
}

bool ChatInputField::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_editor || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Comes before the send check, so that Enter goes to the member panel instead of sending while
    // a mention is open.
    if (m_atPosition >= 0) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            emit mentionKeyPressed(key->key());
            return true;
        case Qt::Key_Escape:
            endMention();
            return true;
        default:
            break;
        }
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
        requestSend();
        return true;
    }
    if (key->text() == u"@"_s && m_mentionsEnabled) {
        startMention();
        // startMention() has inserted the "@" itself; passing the key on would put in a second
        // one.
        return true;
    }
    // What is typed next to a token is plain text, never part of the token.
    if (!key->text().isEmpty() && m_editor->currentCharFormat().hasProperty(mentionProperty))
        m_editor->setCurrentCharFormat(QTextCharFormat());
    // A token goes whole.
    QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection() && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)) {
        // Backspace removes the character before the cursor, Delete the one after it. At the start
        // of the text Backspace gives -1, which the next line turns into "no token".
        const int position = key->key() == Qt::Key_Backspace ? cursor.position() - 1 : cursor.position();
        const auto [start, length] = position >= 0 ? tokenAt(position) : std::pair(0, 0);
        if (length > 0) {
            cursor.setPosition(start);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace chatkit
