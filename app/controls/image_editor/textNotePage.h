#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class FloatTextModel;
class PaletteRow;
class QPushButton;
class QSlider;
class ClockTimer;
class TextNoteDraft;

// The note field: no border, the chosen colour, size and weight, a 0xFFF83112 cursor, and as
// high as its text between one and 50 lines.
class NoteField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr QRgb cursorColor = 0xFFF83112;
    static constexpr int minLines = 1;
    static constexpr int maxLines = 50;

    explicit NoteField(QWidget *parent = nullptr);
    void applyStyle(const QColor &color, int pixelSize, bool bold);
    int lineCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void fitHeight();

    ClockTimer *m_blink = nullptr;
    bool m_cursorShown = false;
};

// "批注": a note is written over a blurred, darkened copy of the editor. "取消" closes without
// a note, "完成" with one; the field takes the focus 160 ms after the page opens.
class TextNotePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 160;
    static constexpr qreal backdropBlur = 10;
    static constexpr QRgb backdropShade = 0x61000000; // black at 38 %
    // Low enough that the note, which lands 44 pixels above the field, clears the top bar.
    static constexpr QPoint fieldPosition{24, 140};

    // Covers `editor`; `editorLook` (the editor as it looks now) becomes the blurred backdrop.
    TextNotePage(QWidget *editor, const QPixmap &editorLook);
    ~TextNotePage() override;

    NoteField *field() const { return m_field; }
    TextNoteDraft &draft() const { return *m_draft; }

signals:
    // The note written, or nullptr for "取消". The page deletes itself afterwards.
    void finished(FloatTextModel *note);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finish(bool withNote);
    void followDraft();

    QPixmap m_backdrop;
    TextNoteDraft *m_draft;
    NoteField *m_field = nullptr;
    QWidget *m_tools = nullptr;
    QPushButton *m_bold = nullptr;
    QSlider *m_size = nullptr;
    PaletteRow *m_palette = nullptr;
    bool m_finished = false;
};
