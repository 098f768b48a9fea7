#include "controls/myProgressIndicator.h"

#include "controls/dialogs/pickedImagesDialog.h"
#include "controls/theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MyProgressIndicator::MyProgressIndicator(QWidget *parent)
    : QWidget(parent)
    , m_ring(new ProcessingMark(this))
    , m_text(new QLabel(this)) {
    setObjectName(u"emptyIndicator"_s);
    m_ring->setObjectName(u"loadingRing"_s);
    m_text->setObjectName(u"emptyText"_s);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(
        u"color: %1; font-size: 14px;"_s.arg(QColor::fromRgba(Theme::secondaryText).name()));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_ring, 0, Qt::AlignCenter);
    layout->addWidget(m_text, 0, Qt::AlignCenter);
    layout->addStretch();
    showLoading();
}

void MyProgressIndicator::showLoading() {
    m_text->hide();
    m_ring->setKind(ProcessingMark::Kind::Spinner);
    m_ring->show();
}

void MyProgressIndicator::showText(const QString &text) {
    m_ring->setKind(ProcessingMark::Kind::None);
    m_ring->hide();
    m_text->setText(text);
    m_text->show();
}

bool MyProgressIndicator::isLoading() const {
    return m_ring->kind() == ProcessingMark::Kind::Spinner;
}

QString MyProgressIndicator::text() const {
    return m_text->isHidden() ? QString() : m_text->text();
}
