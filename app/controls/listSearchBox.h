#pragma once

#include <QLineEdit>

// The search box of a list page's header: 400 × 40, with a trailing search button. Typing only
// edits the text; the button or Return submits it.
class ListSearchBox : public QLineEdit {
    Q_OBJECT
public:
    ListSearchBox(const QString &placeholder, QWidget *parent = nullptr);

    // Shows `text` without announcing it as typed.
    void showText(const QString &text);

signals:
    void submitted();
};
