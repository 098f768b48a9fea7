#include "chatkit/widgets/chatInputField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chatkit {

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
        m_atTyped = false;
        emit mentionRequested();
    });
}

QString ChatInputField::text() const {
    return m_editor->toPlainText();
}

void ChatInputField::setText(const QString &text) {
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
}

void ChatInputField::insertText(const QString &text) {
    m_editor->insertPlainText(text);
    m_editor->setFocus();
}

void ChatInputField::insertMention(const QString &name) {
    QTextCursor cursor = m_editor->textCursor();
    if (m_atTyped && cursor.position() > 0 &&
        m_editor->document()->characterAt(cursor.position() - 1) == u'@')
        cursor.deletePreviousChar();
    m_atTyped = false;
    cursor.insertText(u'@' + name + u' ');
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
}

void ChatInputField::focusInput() {
    m_editor->setFocus();
}

void ChatInputField::requestSend() {
    const QString trimmed = m_editor->toPlainText().trimmed();
    if (!trimmed.isEmpty())
        emit sendRequested(trimmed);
}

bool ChatInputField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            requestSend();
            return true;
        }
        if (key->text() == u"@"_s) {
            m_atTyped = true;
            m_editor->insertPlainText(u"@"_s);
            emit mentionRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace chatkit
