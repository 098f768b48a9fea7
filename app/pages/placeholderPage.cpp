/*
 * Builds a fixed page once, in the constructor: the section title above a notice, with equal
 * stretches before and after them that share the spare height and keep the pair vertically
 * centred.
 */
#include "pages/placeholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PlaceholderPage::PlaceholderPage(const QString &section, QWidget *parent)
    : QWidget(parent)
    , m_section(section) {
    setObjectName(u"placeholderPage"_s);
    auto *title = new QLabel(section, this);
    title->setObjectName(u"placeholderTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    // Starting from the label's current font changes just the size and keeps its family.
    QFont titleFont = title->font();
    titleFont.setPointSize(20);
    title->setFont(titleFont);

    auto *message = new QLabel(notAvailableText(), this);
    message->setObjectName(u"placeholderMessage"_s);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title);
    layout->addSpacing(12);
    layout->addWidget(message);
    layout->addStretch();
}

QString PlaceholderPage::notAvailableText() {
    return u"该功能暂未开放，敬请期待"_s;
}
