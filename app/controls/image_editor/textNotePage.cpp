/*
 * A page laid over the editor for writing one text note. The controls change a draft, and each
 * change of the draft flows back through followDraft into the field and the controls, so the draft
 * is the one source of the style. The field grows with its text and paints its own blinking
 * cursor. Finishing turns the text, style and field position into a note, emits it once and
 * removes the page; cancelling emits null.
 */
#include "controls/image_editor/textNotePage.h"

#include "controls/image_editor/editorBars.h"
#include "controls/theme.h"
#include "provider/editor/textNoteDraft.h"
#include "utils/clock.h"
#include "utils/clockTimer.h"

#include <QFontMetricsF>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The editor as it looked, blurred. Blurring once here keeps the page cheap to paint.
QPixmap blurred(const QPixmap &source, qreal sigma) {
    // A null pixmap comes back as it is, which leaves the page with only its shade to paint.
    if (source.isNull())
        return source;
    QGraphicsScene scene;
    auto *item = new QGraphicsPixmapItem(source);
    auto *blur = new QGraphicsBlurEffect;
    // Qt's radius covers about three standard deviations of the blur.
    blur->setBlurRadius(sigma * 3);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    // Sized in device pixels with the same ratio, so an 800 × 600 source at ratio 2 is rendered as
    // 400 × 300 logical without losing sharpness to scaling.
    QPixmap result(source.size());
    result.setDevicePixelRatio(source.devicePixelRatio());
    // Blurring makes the outer edge partly transparent, and white fills in behind it.
    result.fill(Qt::white);
    QPainter painter(&result);
    const QRectF logical(QPointF(), source.deviceIndependentSize());
    scene.render(&painter, logical, logical);
    return result;
}

QPushButton *textButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // The checked colour shows only on a button made checkable, here the bold one.
    button->setStyleSheet(
        u"QPushButton { color: white; background: transparent; border: none; font-size: 15px;"
        u" padding: 6px 10px; } QPushButton:checked { color: #7E91FA; }"_s);
    return button;
}

} // namespace

NoteField::NoteField(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_blink(new ClockTimer(this)) {
    setObjectName(u"noteField"_s);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(u"QPlainTextEdit { background: transparent; border: none; }"_s);
    // The field paints its own cursor in its own colour.
    setCursorWidth(0);
    m_blink->setInterval(530);
    connect(m_blink, &ClockTimer::timeout, this, [this] {
        m_cursorShown = !m_cursorShown;
        viewport()->update();
    });
    // Shows the cursor at once after it moves, so it does not vanish while the user is typing, but
    // only while the field has focus.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        m_cursorShown = hasFocus();
        viewport()->update();
    });
    connect(document(), &QTextDocument::contentsChanged, this, &NoteField::fitHeight);
    fitHeight();
}

void NoteField::applyStyle(const QColor &color, int pixelSize, bool bold) {
    QFont font(Theme::fontFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    setFont(font);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
    // A new font changes the line spacing and the wrapping without the text changing, so the
    // height is fitted again here.
    fitHeight();
}

int NoteField::lineCount() const {
    int lines = 0;
    // Counts lines as wrapped, not paragraphs: one paragraph wrapped over three lines plus an
    // empty one makes 4. A block not yet laid out counts as one line.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? qMax(1, block.layout()->lineCount()) : 1;
    return qMax(1, lines);
}

void NoteField::fitHeight() {
    // Beyond maxLines the height stays put and the text scrolls inside the field, without a
    // visible scroll bar.
    const int lines = qBound(minLines, lineCount(), maxLines);
    const int margins =
        int(2 * document()->documentMargin()) + contentsMargins().top() + contentsMargins().bottom();
    // Rounded up so the last line is not cut: three lines at a spacing of 23.4 need 70.2, giving
    // 71 plus the margins.
    setFixedHeight(int(std::ceil(lines * QFontMetricsF(font()).lineSpacing())) + margins);
}

void NoteField::paintEvent(QPaintEvent *event) {
    // The base class paints the text first so that the cursor lies on top of it.
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus() || !m_cursorShown)
        return;
    QPainter painter(viewport());
    const QRect caret = cursorRect();
    // The width is given here because setCursorWidth(0) leaves the cursor rectangle without a
    // useful one.
    painter.fillRect(QRect(caret.left(), caret.top(), 2, caret.height()), QColor::fromRgba(cursorColor));
}

void NoteField::focusInEvent(QFocusEvent *event) {
    QPlainTextEdit::focusInEvent(event);
    m_cursorShown = true;
    // The timer runs only while the field has focus, and focusOutEvent stops it again.
    m_blink->start();
    viewport()->update();
}

void NoteField::focusOutEvent(QFocusEvent *event) {
    QPlainTextEdit::focusOutEvent(event);
    m_blink->stop();
    m_cursorShown = false;
    viewport()->update();
}

TextNotePage::TextNotePage(QWidget *editor, const QPixmap &editorLook)
    : QWidget(editor)
    , m_backdrop(blurred(editorLook, backdropBlur))
    , m_draft(new TextNoteDraft(this)) {
    setObjectName(u"textNotePage"_s);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(editor->rect());

    auto *cancel = textButton(u"取消"_s, u"noteCancel"_s, this);
    auto *done = textButton(u"完成"_s, u"noteDone"_s, this);
    cancel->move(12, 6);
    done->setObjectName(u"noteDone"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(done, &QPushButton::clicked, this, [this] { finish(true); });
    // resizeEvent places this button by its width, so the final size must be known before the
    // layout call below.
    done->adjustSize();
    cancel->adjustSize();

    m_field = new NoteField(this);
    // The same value as FloatTextItem::maxWidth, the widest a finished note can be.
    m_field->setFixedWidth(335);

    m_tools = new QWidget(this);
    m_tools->setObjectName(u"noteTools"_s);
    auto *column = new QVBoxLayout(m_tools);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    auto *sizeRow = new QHBoxLayout;
    m_bold = textButton(u"加粗"_s, u"noteBold"_s, m_tools);
    m_bold->setCheckable(true);
    auto *shrink = textButton(u"缩小"_s, u"noteShrink"_s, m_tools);
    auto *grow = textButton(u"放大"_s, u"noteGrow"_s, m_tools);
    m_size = new QSlider(Qt::Horizontal, m_tools);
    m_size->setObjectName(u"noteSizeSlider"_s);
    // The range comes before the value, which would otherwise be clamped to the slider's default
    // range. Both are set before the slider is connected, so neither reaches the draft.
    m_size->setRange(TextNoteDraft::minFontSize, TextNoteDraft::maxFontSize);
    m_size->setValue(TextNoteDraft::initialFontSize);
    m_size->setFixedWidth(220);
    sizeRow->addWidget(m_bold);
    sizeRow->addSpacing(12);
    sizeRow->addWidget(shrink);
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(grow);
    sizeRow->addStretch();
    column->addLayout(sizeRow);
    m_palette = new PaletteRow(u"noteColor"_s, m_tools);
    m_palette->rowLayout()->setSpacing(10);
    auto *paletteRow = new QHBoxLayout;
    paletteRow->addWidget(m_palette);
    paletteRow->addStretch();
    column->addLayout(paletteRow);

    connect(m_bold, &QPushButton::clicked, m_draft, &TextNoteDraft::toggleBold);
    connect(shrink, &QPushButton::clicked, m_draft, &TextNoteDraft::shrink);
    connect(grow, &QPushButton::clicked, m_draft, &TextNoteDraft::grow);
    connect(m_size, &QSlider::valueChanged, m_draft, &TextNoteDraft::setFontSize);
    connect(m_palette, &PaletteRow::chosen, m_draft, &TextNoteDraft::setColor);
    // Whichever of the three values changes, all controls are refreshed together.
    for (const ObservableBase *value : std::initializer_list<const ObservableBase *>{
             &m_draft->bold(), &m_draft->fontSize(), &m_draft->color()})
        connect(value, &ObservableBase::changed, this, &TextNotePage::followDraft);
    followDraft();

    // Places the children by hand once they all exist; the handler does not read its event, so
    // null will do.
    resizeEvent(nullptr);
    Clock::instance().singleShot(focusDelayMs, m_field,
                                 [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

TextNotePage::~TextNotePage() = default;

void TextNotePage::followDraft() {
    const FloatTextStyle style = m_draft->style();
    m_field->applyStyle(style.color, style.fontSize, style.bold);
    // setChecked does not emit clicked, so this cannot toggle the draft back.
    m_bold->setChecked(style.bold);
    // The slider emits valueChanged only for a different value, which ends the round trip between
    // slider and draft.
    m_size->setValue(style.fontSize);
    m_palette->setSelected(m_draft->color().value());
}

void TextNotePage::resizeEvent(QResizeEvent *) {
    // A resize that arrives before the tools are built has nothing to place.
    if (!m_tools)
        return;
    auto *done = findChild<QPushButton *>(u"noteDone"_s);
    // Keeps a margin of 12 on the right: at a page width of 375, a button 50 wide starts at 313.
    done->move(width() - done->width() - 12, 6);
    m_field->move(fieldPosition);
    m_tools->setFixedWidth(width());
    m_tools->adjustSize();
    m_tools->move(0, height() - m_tools->height());
}

void TextNotePage::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Stretched to the page, so the backdrop still covers it if the size has changed since the
    // picture was taken.
    painter.drawPixmap(rect(), m_backdrop);
    painter.fillRect(rect(), QColor::fromRgba(backdropShade));
}

void TextNotePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The field waits for its moment; until then the page holds the focus.
    setFocus(Qt::OtherFocusReason);
}

void TextNotePage::mousePressEvent(QMouseEvent *event) {
    // A press beside the field starts typing as well, and accepting it keeps it from passing to
    // the editor beneath.
    m_field->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TextNotePage::finish(bool withNote) {
    // The page lives on until its deferred deletion, so a second click could arrive; only the
    // first one counts.
    if (m_finished)
        return;
    m_finished = true;
    FloatTextModel *note = nullptr;
    if (withNote) {
        // The note is placed in the editor's coordinates, so the corner is mapped to the parent
        // rather than to this page.
        const QPointF fieldCorner = m_field->mapTo(parentWidget(), QPoint(0, 0));
        note = m_draft->finish(m_field->toPlainText(), fieldCorner);
    }
    // Hidden before the signal, so whoever receives the note no longer has the page in front of
    // the editor.
    hide();
    emit finished(note);
    // Deferred because this runs inside a click of a child button, which deleting the page
    // directly would destroy in the middle of its own signal.
    deleteLater();
}
