#pragma once

#include <QWidget>

class QButtonGroup;
class QRadioButton;

// Two side-by-side choices, 0 "不营业时间" and 1 "营业时间". The chosen one is drawn in the accent
// colour and slightly bolder; a click on a radio or its label chooses it.
class CustomHorizontalRadio : public QWidget {
    Q_OBJECT
public:
    explicit CustomHorizontalRadio(int value = 0, QWidget *parent = nullptr);

    int value() const;
    // From code; valueSelected is not emitted.
    void setValue(int value);
    QRadioButton *radio(int value) const;

signals:
    // The user chose `value`.
    void valueSelected(int value);

private:
    QButtonGroup *m_group;
};
