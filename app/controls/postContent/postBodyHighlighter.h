#pragma once

#include <QFont>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Draws a post body as the reader should see it: topics and the names of mentions in blue, the
// id part of a mention kept in the text but invisible and taking no room, the rest plain.
// Words never cross a line, so each line is drawn on its own.
class PostBodyHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr QRgb plainColor = 0xFFF7F7F7;
    static constexpr QRgb markColor = 0xFF1778FF;

    explicit PostBodyHighlighter(QTextDocument *document);

    // The font of the text between tokens: 14 pixels, regular; the field uses it as its own.
    static QFont plainFont();

protected:
    void highlightBlock(const QString &text) override;

private:
    QTextCharFormat m_mark;
    QTextCharFormat m_hidden;
};
