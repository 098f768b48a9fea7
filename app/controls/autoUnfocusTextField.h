#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// A labelled one-line field that hands back the keyboard focus when the user clicks anywhere
// outside it or confirms with Enter, so the page's shortcuts work again without an extra click.
class AutoUnfocusTextField : public QWidget {
    Q_OBJECT
public:
    explicit AutoUnfocusTextField(const QString &label = QStringLiteral("日程名称"),
                                  QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *label() const { return m_label; }

signals:
    void textChanged(const QString &text);
    // Enter was pressed; the field has already given up the focus.
    void submitted(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_edit;
};
