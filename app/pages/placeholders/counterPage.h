#pragma once

#include <QWidget>

class Counter;
class QLabel;
class QPushButton;

// "PhotoPage--" followed by the shared counter, and a button that increases it. Every page of
// this kind shows the same counter, so an increase on one shows on the others.
class CounterPage : public QWidget {
    Q_OBJECT
public:
    CounterPage(Counter &counter, QWidget *parent = nullptr);

    QString text() const;
    QPushButton *increaseButton() const { return m_increase; }

    static QString textFor(int count);

private:
    void refresh();

    Counter &m_counter;
    QLabel *m_text;
    QPushButton *m_increase;
};

class PhotoPage : public CounterPage {
    Q_OBJECT
public:
    using CounterPage::CounterPage;
};

class FavoritesPage : public CounterPage {
    Q_OBJECT
public:
    using CounterPage::CounterPage;
};
