/*
 * Builds the application-wide look from the colours in the header and installs it in one call.
 * apply() sets the Fusion style, a dark palette, a default font and a style sheet; the palette
 * colours what Fusion paints, and the sheet covers shapes and states that have no palette role.
 * font() also serves single widgets, and shares the family that fontFamily() picks once. All of
 * this needs an existing QApplication, because fonts and styles depend on it.
 */
#include "controls/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

using namespace Qt::Literals::StringLiterals;

namespace Theme {

// Tries the candidates in order and keeps the first installed one, so the list is a ranking: with
// both Microsoft YaHei UI and Noto Sans CJK SC present, the former wins. The result is computed on
// the first call and kept, so fonts installed later change nothing.
QString fontFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const QString &candidate : {u"WenQuanYi Zen Hei"_s, u"Microsoft YaHei UI"_s,
                                         u"Microsoft YaHei"_s, u"Noto Sans CJK SC"_s, u"PingFang SC"_s})
            if (families.contains(candidate))
                return candidate;
        // With none of the candidates installed, the family the application already uses stands
        // in.
        return QApplication::font().family();
    }();
    return family;
}

QFont font(qreal pointSize, int weight) {
    QFont f(fontFamily());
    f.setPointSizeF(pointSize);
    f.setWeight(QFont::Weight(weight));
    // Vertical-only hinting leaves the horizontal glyph spacing unhinted, so the gaps between
    // letters stay even.
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

static QPalette darkPalette() {
    QPalette p;
    const QColor window = QColor::fromRgba(windowBackground);
    const QColor base = QColor::fromRgba(surfaceOpaque);
    const QColor fg = QColor::fromRgba(text);
    const QColor accentColour = QColor::fromRgba(accent);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, fg);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3E));
    p.setColor(QPalette::ToolTipText, fg);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(secondaryText));
    p.setColor(QPalette::Text, fg);
    p.setColor(QPalette::Button, QColor(0x36, 0x36, 0x3A));
    p.setColor(QPalette::ButtonText, fg);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x3E, 0x3E, 0x44));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x34));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1A));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, accentColour);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accentColour);
    p.setColor(QPalette::LinkVisited, accentColour);
    // Must follow the general assignments above: setColor() without a group also fills the
    // disabled group and would overwrite these greys.
    const QColor disabled = QColor::fromRgba(disabledText);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4A, 0x4A, 0x55));
    return p;
}

// Later rules win at equal specificity, so the order counts: a pressed button is also hovered, and
// :pressed has to come after :hover to show. The accent and flat looks hang on widget properties,
// which are matched when the widget is polished; changing one later needs a repolish. Colours are
// spelled out here, so a change to Theme::accent must be repeated for #7E91FA.
QString styleSheet() {
    // Only what the palette cannot express: rounded fields and buttons, the accent button, thin
    // scroll bars, menus. Pages add their own small rules on top.
    return uR"(
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QComboBox {
    background: rgba(255, 255, 255, 0.07);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 8px;
    padding: 6px 10px;
    selection-background-color: #7E91FA;
}
QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover, QComboBox:hover { border-color: rgba(255, 255, 255, 0.22); }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border-color: #7E91FA; }
QLineEdit:disabled { color: #6C6C75; }
QLineEdit { lineedit-password-character: 8226; }
QPushButton {
    background: rgba(255, 255, 255, 0.08);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 8px;
    padding: 6px 16px;
    color: #F2F2F5;
}
QPushButton:hover { background: rgba(255, 255, 255, 0.13); }
QPushButton:pressed { background: rgba(255, 255, 255, 0.05); }
QPushButton:disabled { color: #6C6C75; background: rgba(255, 255, 255, 0.04); }
QPushButton[accent="true"] { background: #7E91FA; border: none; color: white; font-weight: 600; }
QPushButton[accent="true"]:hover { background: #93A3FB; }
QPushButton[accent="true"]:pressed { background: #6A7EEB; }
QPushButton[accent="true"]:disabled { background: #4A4F6E; color: #A0A3B8; }
QPushButton[flat="true"] { background: transparent; border: none; }
QMenu {
    background: #2C2C2E;
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-radius: 8px;
    padding: 4px;
}
QMenu::item { padding: 6px 24px 6px 14px; border-radius: 5px; }
QMenu::item:selected { background: rgba(126, 145, 250, 0.85); color: white; }
QMenu::separator { height: 1px; background: rgba(255, 255, 255, 0.10); margin: 4px 6px; }
QToolTip { background: #3A3A3E; color: #F2F2F5; border: 1px solid rgba(255, 255, 255, 0.10); padding: 4px 6px; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: rgba(255, 255, 255, 0.18); border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: rgba(255, 255, 255, 0.30); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QCheckBox::indicator, QRadioButton::indicator { width: 16px; height: 16px; }
)"_s;
}

void apply(QApplication &app) {
    // The style goes first: switching styles can reset the palette, and the dark colours could be
    // lost the other way round.
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    app.setPalette(darkPalette());
    app.setFont(font(10));
    app.setStyleSheet(styleSheet());
}

} // namespace Theme
