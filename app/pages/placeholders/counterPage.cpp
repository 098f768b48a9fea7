/*
 * Shows the shared count as text above a button that raises it. A click only calls the counter;
 * the label is rewritten when the counter's changed signal reaches refresh, so an increase made on
 * another page takes the same path. The page keeps a reference and doesn't own the counter, which
 * must outlive it.
 */
#include "pages/placeholders/counterPage.h"

#include "controls/theme.h"
#include "provider/common/counter.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

CounterPage::CounterPage(Counter &counter, QWidget *parent)
    : QWidget(parent)
    , m_counter(counter)
    , m_text(new QLabel(this))
    , m_increase(new QPushButton(u"计数加一"_s, this)) {
    setObjectName(u"counterPage"_s);
    m_text->setObjectName(u"counterText"_s);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFont(Theme::font(20));
    m_increase->setObjectName(u"increaseCounter"_s);
    m_increase->setProperty("accent", true);
    m_increase->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_text);
    layout->addSpacing(16);
    layout->addWidget(m_increase, 0, Qt::AlignHCenter);
    layout->addStretch();

    connect(m_increase, &QPushButton::clicked, this, [this] { m_counter.incCount(); });
    connect(&m_counter, &ObservableBase::changed, this, &CounterPage::refresh);
    // The signal reports later changes only, so the present count is shown once here.
    refresh();
}

QString CounterPage::text() const {
    return m_text->text();
}

QString CounterPage::textFor(int count) {
    return u"PhotoPage--"_s + QString::number(count);
}

void CounterPage::refresh() {
    m_text->setText(textFor(m_counter.count()));
}
