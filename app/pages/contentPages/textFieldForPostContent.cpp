/*
 * Wraps a line edit with a label and a unit that appear only while it holds text, and passes its
 * changes on as textChanged.
 */
#include "pages/contentPages/textFieldForPostContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

TextFieldForPostContent::TextFieldForPostContent(const QString &label, const QString &unit, QWidget *parent)
    : QWidget(parent)
    , m_prefix(new QLabel(label + u"："_s, this))
    , m_input(new QLineEdit(this))
    , m_suffix(new QLabel(unit, this)) {
    setObjectName(u"priceField"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(4);
    m_input->setPlaceholderText(u"请输入"_s + label + u"价格"_s);
    // Up to nine digits, so a typed price of at most 999999999 fits a 32-bit int; empty is
    // accepted too. The validator does not check text set through setText().
    m_input->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,9}"_s), m_input));
    m_input->setFrame(false);
    m_input->setMinimumHeight(40);
    row->addWidget(m_prefix);
    row->addWidget(m_input, 1);
    row->addWidget(m_suffix);
    m_input->setMinimumWidth(24);
    // Ignores the size hint, so the field takes the width left over, down to 24.
    m_input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setStyleSheet(u"QWidget#priceField { background: rgba(255,255,255,0.07); border-radius: 8px; }"
                  " QLineEdit { background: transparent; border: none; padding: 0; }"_s);
    // Without this a QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) {
        updateAffixes();
        emit textChanged(text);
    });
    // An empty new field emits no change, so the affixes are hidden here.
    updateAffixes();
}

QString TextFieldForPostContent::text() const {
    return m_input->text();
}

void TextFieldForPostContent::setText(const QString &text) {
    m_input->setText(text);
}

void TextFieldForPostContent::updateAffixes() {
    const bool filled = !m_input->text().isEmpty();
    m_prefix->setVisible(filled);
    m_suffix->setVisible(filled);
}
