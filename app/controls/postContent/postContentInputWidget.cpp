/*
 * Joins a plain text editor to a controller that holds the text proper. Typing goes from the
 * editor through enforceMaxLength() to the controller's textEdited(); the controller's rewrites
 * come back through showRewrite(), and its textChanged refreshes the counter and is passed on.
 * m_applying is set around the widget's own edits so that they are not taken for typing. The
 * suggestion panel floats over the field outside the layout, follows the cursor and gets its keys
 * through the event filter.
 */
#include "controls/postContent/postContentInputWidget.h"

#include "controls/postContent/postBodyHighlighter.h"
#include "controls/postContent/postSuggestionPanel.h"
#include "controls/theme.h"
#include "provider/common/networkImages.h"
#include "provider/content/postBodyText.h"
#include "provider/content/richTextEditingController.h"
#include "utils/taskUtils.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Where two texts differ: before[start, beforeEnd) became after[start, afterEnd).
struct ChangedRange {
    // Positions count UTF-16 code units; `start` is the same in both texts because all before it
    // is equal.
    qsizetype start = 0;
    qsizetype beforeEnd = 0;
    qsizetype afterEnd = 0;
};

// Strips the common beginning, then the common end, so several separate edits come out as one
// range. From "abcd" to "abXYd" the start is 2 and the tail 1: [2, 3) became [2, 4). Equal texts
// give an empty range at their end.
ChangedRange changedRange(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    qsizetype tail = 0;
    // The tail may use only what the beginning left over, or the two would overlap. From "aa" to
    // "aaa" the beginning takes both letters, the tail stays 0 and the insertion is [2, 3).
    while (tail < shorter - start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return {start, before.size() - tail, after.size() - tail};
}

} // namespace

PostContentInputWidget::PostContentInputWidget(RichTextEditingController &controller, const QString &hint,
                                               int minLines, int maxLength, QWidget *parent)
    : PostContentInputWidget(controller, hint, minLines, maxLength, NetworkImages::shared(), parent) {}

PostContentInputWidget::PostContentInputWidget(RichTextEditingController &controller, const QString &hint,
                                               int minLines, int maxLength, NetworkImageCache &images,
                                               QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_maxLength(maxLength)
    , m_editor(new QPlainTextEdit(this))
    , m_highlighter(new PostBodyHighlighter(m_editor->document()))
    , m_panel(new PostSuggestionPanel(controller, images, this))
    , m_counter(new QLabel(this)) {
    m_controller.setMaxLength(maxLength);

    m_editor->setPlaceholderText(hint);
    m_editor->setFont(PostBodyHighlighter::plainFont());
    m_editor->setTabChangesFocus(true);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, QColor::fromRgba(PostBodyHighlighter::plainColor));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(Theme::secondaryText));
    m_editor->setPalette(palette);
    const QFontMetrics metrics(m_editor->font());
    // The minimum height applies to the whole widget, so the frame and the document margin at top
    // and bottom are added to the lines.
    const int frame = 2 * (m_editor->frameWidth() + int(m_editor->document()->documentMargin()));
    m_editor->setMinimumHeight(minLines * metrics.lineSpacing() + frame);
    m_editor->installEventFilter(this);

    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter->setStyleSheet(u"color: #A8A8B3; font-size: 12px;"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_counter);

    m_panel->hide();

    connect(m_editor, &QPlainTextEdit::textChanged, this, &PostContentInputWidget::onEditorChanged);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // The widget's own cursor moves skip the correction, but a visible panel follows them too.
        if (!m_applying)
            keepCursorOutOfIds();
        if (m_panel->isVisible())
            updatePanel();
    });
    connect(&m_controller, &RichTextEditingController::textRewritten, this,
            &PostContentInputWidget::showRewrite);
    connect(&m_controller, &RichTextEditingController::textChanged, this, [this](const QString &text) {
        updateCounter();
        emit textChanged(text);
    });
    connect(&m_controller.panelVisible(), &ObservableBase::changed, this,
            &PostContentInputWidget::updatePanel);

    // Brings in text the controller already holds; showRewrite() sets m_applying, so this is not
    // reported back as an edit.
    showRewrite(m_controller.text(), m_controller.cursor());
    updateCounter();
}

PostContentInputWidget::~PostContentInputWidget() = default;

QString PostContentInputWidget::text() const {
    return m_controller.text();
}

void PostContentInputWidget::setText(const QString &text) {
    m_controller.setText(text);
}

void PostContentInputWidget::onEditorChanged() {
    if (m_applying)
        return;
    // The cut comes first, so that the controller is given the text and cursor as they are after
    // it.
    enforceMaxLength();
    runFor(this, m_controller.textEdited(m_editor->toPlainText(), m_editor->textCursor().position()));
}

void PostContentInputWidget::enforceMaxLength() {
    const QString text = m_editor->toPlainText();
    const qsizetype excess = text.size() - m_maxLength;
    if (excess <= 0)
        return;
    // The controller has not heard of this edit yet, so its text is still the one from before.
    // Comparing the two finds what was inserted, and the cut is taken from there, not from the end
    // of the text.
    const ChangedRange range = changedRange(m_controller.text(), text);
    const qsizetype added = range.afterEnd - range.start;
    // Nothing was inserted, as when deleting from a text that is still over the limit.
    if (added <= 0)
        return;
    // The end of the insertion goes first. With a limit of 10, pasting 5 units at position 2 of an
    // 8-unit text gives an excess of 3, so the cut starts at 7 - 3 = 4 and two pasted units stay.
    qsizetype cutFrom = range.afterEnd - std::min(excess, added);
    // Never keep half of a character written as two code units.
    if (cutFrom > range.start && text.at(cutFrom).isLowSurrogate())
        --cutFrom;
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(int(cutFrom));
    cursor.setPosition(int(range.afterEnd), QTextCursor::KeepAnchor);
    // The removal emits textChanged, which would otherwise enter onEditorChanged() a second time.
    m_applying = true;
    cursor.removeSelectedText();
    m_applying = false;
    m_editor->setTextCursor(cursor);
}

void PostContentInputWidget::showRewrite(const QString &text, qsizetype cursorAt) {
    m_applying = true;
    const QString shown = m_editor->toPlainText();
    if (shown != text) {
        // Only the part that differs is replaced: the rest keeps its layout and the undo
        // history stays usable.
        const ChangedRange range = changedRange(shown, text);
        QTextCursor edit(m_editor->document());
        edit.setPosition(int(range.start));
        edit.setPosition(int(range.beforeEnd), QTextCursor::KeepAnchor);
        // insertText() replaces the selection, so one call covers insertion, replacement and, with
        // an empty text, deletion.
        edit.insertText(text.mid(range.start, range.afterEnd - range.start));
    }
    QTextCursor cursor = m_editor->textCursor();
    // setPosition() refuses a position outside the document, hence the clamp.
    cursor.setPosition(int(std::clamp<qsizetype>(cursorAt, 0, text.size())));
    m_editor->setTextCursor(cursor);
    // keepCursorOutOfIds() is skipped while m_applying is set, so the position it compares the
    // next move with is noted here.
    m_lastCursor = cursor.position();
    m_applying = false;
}

// Moves a cursor that lands inside a mention's id to one of its ends. If the name ends at 5 and
// the mention at 12, then 5 and 12 are allowed but 6 to 11 are not: a step right from 5 goes on to
// 12, a step left from 12 goes to 5.
void PostContentInputWidget::keepCursorOutOfIds() {
    QTextCursor cursor = m_editor->textCursor();
    const int position = cursor.position();
    const QTextBlock block = cursor.block();
    // Mentions are counted within their line, while the cursor and m_lastCursor count through the
    // whole document.
    const qsizetype inBlock = position - block.position();
    for (const PostBodyText::Mention &mention : PostBodyText::mentions(block.text())) {
        if (inBlock <= mention.nameEnd() || inBlock >= mention.end())
            continue;
        // The id has no width: moving right passes it, moving left lands before it.
        const qsizetype target = position >= m_lastCursor ? mention.end() : mention.nameEnd();
        // Keeping the anchor lets a selection grow across an id instead of being dropped.
        const QTextCursor::MoveMode mode =
            cursor.hasSelection() ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        cursor.setPosition(int(block.position() + target), mode);
        m_applying = true;
        m_editor->setTextCursor(cursor);
        m_applying = false;
        break;
    }
    m_lastCursor = cursor.position();
}

bool PostContentInputWidget::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_editor)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        m_controller.closePanel();
    } else if (event->type() == QEvent::KeyPress && m_panel->isVisible()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            // The panel's answer decides: true swallows the key, false lets it reach the editor as
            // usual.
            return m_panel->moveCurrent(-1);
        case Qt::Key_Down:
            return m_panel->moveCurrent(1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return m_panel->chooseCurrent();
        case Qt::Key_Escape:
            m_controller.closePanel();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PostContentInputWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_panel->isVisible())
        updatePanel();
}

void PostContentInputWidget::updatePanel() {
    if (!m_controller.panelVisible().value()) {
        m_panel->hide();
        return;
    }
    // Under the cursor's line, or above it when there is no room below; always inside the field.
    const QSize size = PostSuggestionPanel::panelSize;
    const QRect line = m_editor->cursorRect();
    const QPoint below = m_editor->viewport()->mapTo(this, line.bottomLeft() + QPoint(0, 6));
    const QPoint above = m_editor->viewport()->mapTo(this, line.topLeft() - QPoint(0, 6 + size.height()));
    // The inner max covers a field narrower than the panel, since std::clamp() needs an upper
    // bound not below the lower one.
    const int x = std::clamp(below.x(), 0, std::max(0, width() - size.width()));
    int y = below.y();
    // In a field 300 high, a panel of 200 does not fit from 246 down. It goes above if that top is
    // at least 0, say 14; at -56 it is set to 300 - 200 = 100 and may cover the line.
    if (y + size.height() > height())
        y = above.y() >= 0 ? above.y() : std::max(0, height() - size.height());
    m_panel->move(x, y);
    m_panel->show();
    m_panel->raise();
}

void PostContentInputWidget::updateCounter() {
    // Both numbers are in UTF-16 code units, so an emoji stored as a surrogate pair counts as two.
    m_counter->setText(u"%1/%2"_s.arg(m_controller.text().size()).arg(m_maxLength));
}
