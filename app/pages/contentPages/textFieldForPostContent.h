#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// A one-line price field for digits only: placeholder "请输入" + label + "价格"; while it holds
// text, label + "：" before the text and the unit after it.
class TextFieldForPostContent : public QWidget {
    Q_OBJECT
public:
    TextFieldForPostContent(const QString &label, const QString &unit, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *input() const { return m_input; }

signals:
    void textChanged(const QString &text);

private:
    void updateAffixes();

    QLabel *m_prefix;
    QLineEdit *m_input;
    QLabel *m_suffix;
};
