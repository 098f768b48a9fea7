/*
 * Builds a page with one centred text in the TextPage constructor; the derived constructors only
 * hand it their fixed text and the parent.
 */
#include "pages/placeholders/textPages.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TextPage::TextPage(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text) {
    setObjectName(u"textPage"_s);
    auto *label = new QLabel(text, this);
    label->setObjectName(u"pageText"_s);
    label->setAlignment(Qt::AlignCenter);
    // Constructing the layout with this page installs it, so the label is stretched over the whole
    // page and its text stays centred on resize. The page owns both as children, so nothing is
    // deleted by hand.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

PasswordPage::PasswordPage(QWidget *parent)
    : TextPage(u"我是一个order页面"_s, parent) {}

SettingsPage::SettingsPage(QWidget *parent)
    : TextPage(u"我是一个setting页面"_s, parent) {}

SubscribePage::SubscribePage(QWidget *parent)
    : TextPage(u"SubscribePage"_s, parent) {}

RecentlyPlayedPage::RecentlyPlayedPage(QWidget *parent)
    : TextPage(u"RecentlyPlayedPage"_s, parent) {}

MyProfilePage::MyProfilePage(QWidget *parent)
    : TextPage(u"MyProfilePage"_s, parent) {}

RecyclePage::RecyclePage(QWidget *parent)
    : TextPage(u"RecyclePage"_s, parent) {}
