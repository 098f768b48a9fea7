#include "controls/postContent/postBodyHighlighter.h"

#include "controls/theme.h"
#include "provider/content/postBodyText.h"

#include <QTextDocument>

namespace {

// Small enough that the id part lays out at no width at all; a pixel size of 1 still leaves
// more than half a pixel per character.
constexpr qreal hiddenPointSize = 0.01;

} // namespace

PostBodyHighlighter::PostBodyHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document) {
    m_mark.setForeground(QColor::fromRgba(markColor));
    m_hidden.setForeground(Qt::transparent);
    m_hidden.setFontPointSize(hiddenPointSize);
}

QFont PostBodyHighlighter::plainFont() {
    QFont font = Theme::font();
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

void PostBodyHighlighter::highlightBlock(const QString &text) {
    for (const PostBodyText::Run &run : PostBodyText::runs(text)) {
        switch (run.style) {
        case PostBodyText::Style::Plain:
            break;
        case PostBodyText::Style::Mark:
            setFormat(int(run.start), int(run.length), m_mark);
            break;
        case PostBodyText::Style::Hidden:
            setFormat(int(run.start), int(run.length), m_hidden);
            break;
        }
    }
}
