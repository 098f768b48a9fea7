#pragma once

#include "controls/icons/icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

class CustomImageEditorState;
class QHBoxLayout;
class QPushButton;

// A tool of the control bar: its icon above its label, coloured while the tool is current.
class EditorToolButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QRgb currentIconColor = 0xFF7E91FA;
    static constexpr QRgb iconColor = 0xFFBBBBBB;
    static constexpr QRgb currentLabelColor = 0xFFFA4D32;
    static constexpr QRgb labelColor = 0xFF7F7F7F;

    EditorToolButton(Icon icon, const QString &label, QWidget *parent = nullptr);
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    bool m_current = false;
};

// An icon without a label (the undo icon, the back arrow, the trash can's bin).
class EditorIconButton : public QAbstractButton {
    Q_OBJECT
public:
    EditorIconButton(Icon icon, QColor color, int side, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    QColor m_color;
    int m_side;
};

// A palette colour as a circle: 25 pixels with a 1-pixel white border when selected, else 21
// pixels with a 2-pixel border.
class PaletteCircle : public QAbstractButton {
    Q_OBJECT
public:
    PaletteCircle(QRgb color, QWidget *parent = nullptr);
    QRgb color() const { return m_color; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {29, 29}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
    bool m_selected = false;
};

// The seven palette circles in their order; `selected` marks one of them.
class PaletteRow : public QWidget {
    Q_OBJECT
public:
    // Object names are `namePrefix` followed by the position.
    PaletteRow(const QString &namePrefix, QWidget *parent = nullptr);
    void setSelected(QRgb color);
    QHBoxLayout *rowLayout() const { return m_layout; }

signals:
    void chosen(QRgb color);

private:
    QList<PaletteCircle *> m_circles;
    QHBoxLayout *m_layout;
};

// The bar at the top: the back arrow, and "重置" while the rotation tool is current.
class EditorTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 48;
    EditorTopBar(CustomImageEditorState &state, QWidget *parent = nullptr);

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_reset = nullptr;
};

// The bar at the bottom: the palette row (brush mode only) and the tools with "完成".
class EditorControlBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 105;
    static constexpr int sideMargin = 16;
    static constexpr QRgb amberLine = 0xFFFFC107;

    EditorControlBar(CustomImageEditorState &state, QWidget *parent = nullptr);

signals:
    void textToolOpened();
    void doneRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showTool();

    CustomImageEditorState &m_state;
    QWidget *m_paletteRow = nullptr;
    EditorToolButton *m_brush = nullptr;
    EditorToolButton *m_text = nullptr;
    EditorToolButton *m_rotate = nullptr;
};

// The trash can notes are dropped on: a white box with a red bin and "移动到此处删除", red with
// "释放后删除" while a note is over it.
class TrashCanView : public QWidget {
    Q_OBJECT
public:
    TrashCanView(CustomImageEditorState &state, QWidget *parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Tells the panel where the can is drawn while it slides.
    void moveEvent(QMoveEvent *event) override;

private:
    bool isActive() const;

    CustomImageEditorState &m_state;
};
