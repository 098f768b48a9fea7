#pragma once

#include <QString>
#include <QWidget>

class NetworkImageCache;
class PostBodyHighlighter;
class PostSuggestionPanel;
class QLabel;
class QPlainTextEdit;
class RichTextEditingController;

// The body field of a post: multi-line text in which topics and mentions show in blue while the
// ids of mentions stay hidden in the text, with the suggestion panel under the cursor while a
// "#" or "@" word is typed. What it decides lives in the RichTextEditingController it is given
// (not owned; it must outlive the field); the field shows it and reports the user's edits.
//
// Keys while the panel is open: Up/Down choose a row, Enter or Tab takes it, Escape closes the
// panel. The cursor steps over the hidden id of a mention as over one character. A counter
// shows how much of `maxLength` is used; typing or pasting past it is cut off there.
class PostContentInputWidget : public QWidget {
    Q_OBJECT
public:
    PostContentInputWidget(RichTextEditingController &controller, const QString &hint, int minLines,
                           int maxLength, QWidget *parent = nullptr);
    // With the picture cache avatars come from (the process's own by default).
    PostContentInputWidget(RichTextEditingController &controller, const QString &hint, int minLines,
                           int maxLength, NetworkImageCache &images, QWidget *parent = nullptr);
    ~PostContentInputWidget() override;

    // The body as it is saved: topic and mention tokens with their ids.
    QString text() const;
    // Shows a saved body (a post loaded for editing).
    void setText(const QString &text);

    RichTextEditingController &controller() const { return m_controller; }
    QPlainTextEdit *editor() const { return m_editor; }
    PostSuggestionPanel *panel() const { return m_panel; }
    // "used/maximum" under the text.
    QLabel *counter() const { return m_counter; }

signals:
    // The saved body changed (by typing, a completion or setText).
    void textChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onEditorChanged();
    void showRewrite(const QString &text, qsizetype cursor);
    // Cuts what was just typed or pasted where it passes the maximum length.
    void enforceMaxLength();
    void keepCursorOutOfIds();
    void updatePanel();
    void updateCounter();

    RichTextEditingController &m_controller;
    int m_maxLength;
    QPlainTextEdit *m_editor;
    PostBodyHighlighter *m_highlighter;
    PostSuggestionPanel *m_panel;
    QLabel *m_counter;
    // Set while the field's text is changed from here, so the change is not taken for typing.
    bool m_applying = false;
    int m_lastCursor = 0;
    // Where the last edit of the document happened (position, characters added).
    int m_changeAt = 0;
    int m_changeAdded = 0;
};
