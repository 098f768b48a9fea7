#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QPainter;
class QTextDocument;

namespace chatkit {

// Rich text of the elements (messages with links, Markdown lines): laid out in a QTextDocument at
// a width, measured, painted and asked which link lies under a point. The document is built for
// each call; elements keep only sizes, so a long history holds no documents.
struct RichText {
    // Html is for texts the caller built from escaped parts, never for a sender's text as it came.
    enum class Source { PlainWithLinks, Markdown, Html };
    QString text;
    Source source = Source::PlainWithLinks;
    QFont font;
    QColor colour;
    QColor linkColour;
    qreal lineHeight = 1.3;

    QSize size(int maxWidth) const;
    void paint(QPainter &painter, QPoint topLeft, int width) const;
    QString linkAt(QPoint pos, int width) const;

    // The document laid out `width` pixels wide (nothing in it follows the text's links).
    void layOut(QTextDocument &document, int width) const;
};

} // namespace chatkit
