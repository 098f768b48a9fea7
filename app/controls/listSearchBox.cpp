/*
 * A styled line edit whose icon action and Return key both end in submitted(), while showText()
 * changes the text silently.
 */
#include "controls/listSearchBox.h"

#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QAction>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

ListSearchBox::ListSearchBox(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent) {
    // The style sheet selects by this name, and its 20px radius is half the fixed height of 40,
    // which rounds the ends.
    setObjectName(u"searchBox"_s);
    setStyleSheet(uR"(
QLineEdit#searchBox {
    background: rgba(255, 255, 255, 0.07);
    border: 1px solid rgba(255, 255, 255, 0.12);
    border-radius: 20px;
    padding: 0 8px 0 16px;
    font-size: 10pt;
}
QLineEdit#searchBox:focus { border-color: #7E91FA; }
)"_s);
    setFixedSize(400, 40);
    setPlaceholderText(placeholder);
    // The page opens on its list, not on a blinking cursor.
    setFocusPolicy(Qt::ClickFocus);
    QAction *searchAction = addAction(Icons::icon(Icon::Search, QColor::fromRgba(Theme::secondaryText)),
                                      QLineEdit::TrailingPosition);
    searchAction->setObjectName(u"searchAction"_s);
    searchAction->setToolTip(u"搜索"_s);
    connect(searchAction, &QAction::triggered, this, &ListSearchBox::submitted);
    connect(this, &QLineEdit::returnPressed, this, &ListSearchBox::submitted);
}

void ListSearchBox::showText(const QString &text) {
    // setText() would clear the undo history and move the cursor to the end, so equal text is left
    // alone.
    if (this->text() == text)
        return;
    const QSignalBlocker blocker(this);
    setText(text);
}
