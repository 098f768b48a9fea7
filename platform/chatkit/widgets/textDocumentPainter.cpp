/*
 * Lays out text in a temporary QTextDocument in order to measure it, draw it or find a link in it.
 * Each of these goes through layOut(), which converts the source, applies line height and colours
 * and sets the width. A link is therefore found where it was drawn as long as both calls get the
 * same width.
 */
#include "chatkit/widgets/textDocumentPainter.h"

#include "chatkit/core/webLinks.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace chatkit {

void RichText::layOut(QTextDocument &document, int width) const {
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setUndoRedoEnabled(false);
    if (source == Source::Markdown) {
        document.setMarkdown(text, QTextDocument::MarkdownNoHTML);
    } else if (source == Source::Html) {
        document.setHtml(text);
    } else {
        // The sender's text as typed: everything escaped, only its web addresses become links.
        QString html;
        qsizetype from = 0;
        for (auto it = webLinkPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            html += text.mid(from, match.capturedStart() - from).toHtmlEscaped();
            // Addresses are matched in the raw text and escaped afterwards, so an & in one becomes
            // &amp; here and is read back as & by the HTML parser.
            const QString link = match.captured().toHtmlEscaped();
            html += u"<a href=\""_s + link + u"\">"_s + link + u"</a>"_s;
            from = match.capturedEnd();
        }
        html += text.mid(from).toHtmlEscaped();
        // This has to follow the escaping, which would otherwise turn the tags into visible text.
        html.replace(u'\n', u"<br>"_s);
        document.setHtml(u"<span style=\"white-space: pre-wrap\">"_s + html + u"</span>"_s);
    }
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // Proportional height is given in percent, so 1.3 becomes 130.
    block.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(block);
    QTextCharFormat characters;
    characters.setForeground(colour);
    cursor.mergeCharFormat(characters);
    // The merge above gave links the plain text colour too, so they get their own colour and
    // underline after it.
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        for (auto fragment = b.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.charFormat().isAnchor())
                continue;
            QTextCursor link(&document);
            link.setPosition(part.position());
            link.setPosition(part.position() + part.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setForeground(linkColour);
            format.setFontUnderline(true);
            link.mergeCharFormat(format);
        }
    }
    document.setTextWidth(width);
}

QSize RichText::size(int maxWidth) const {
    QTextDocument document;
    layOut(document, maxWidth);
    // Short text shrinks to the width it needs, and a word too long to break can't push the result
    // past maxWidth. An ideal width of 120.4 is reported as 121, so painting at that width has
    // enough room.
    const qreal ideal = std::min<qreal>(document.idealWidth(), maxWidth);
    document.setTextWidth(ideal);
    return {int(std::ceil(ideal)), int(std::ceil(document.size().height()))};
}

void RichText::paint(QPainter &painter, QPoint topLeft, int width) const {
    QTextDocument document;
    layOut(document, width);
    painter.save();
    painter.translate(topLeft);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colour);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

QString RichText::linkAt(QPoint pos, int width) const {
    QTextDocument document;
    layOut(document, width);
    // The result is empty when no link lies under pos, which counts from the text's top left.
    return document.documentLayout()->anchorAt(pos);
}

} // namespace chatkit
