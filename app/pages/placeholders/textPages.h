/*
 * Gives the text pages a common base that builds the widgets, and derived types that differ only
 * in the text they pass to it. Each has its own Q_OBJECT, so a page can be told apart by its
 * meta-object.
 */
#pragma once

#include <QWidget>

// A page that shows one line of text in its middle; the routes that have nothing else yet.
class TextPage : public QWidget {
    Q_OBJECT
public:
    explicit TextPage(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }

private:
    // Set once by the constructor and never changed afterwards, so text() answers without looking
    // up the label.
    QString m_text;
};

class PasswordPage : public TextPage {
    Q_OBJECT
public:
    explicit PasswordPage(QWidget *parent = nullptr);
};

class SettingsPage : public TextPage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);
};

class SubscribePage : public TextPage {
    Q_OBJECT
public:
    explicit SubscribePage(QWidget *parent = nullptr);
};

class RecentlyPlayedPage : public TextPage {
    Q_OBJECT
public:
    explicit RecentlyPlayedPage(QWidget *parent = nullptr);
};

class MyProfilePage : public TextPage {
    Q_OBJECT
public:
    explicit MyProfilePage(QWidget *parent = nullptr);
};

class RecyclePage : public TextPage {
    Q_OBJECT
public:
    explicit RecyclePage(QWidget *parent = nullptr);
};
