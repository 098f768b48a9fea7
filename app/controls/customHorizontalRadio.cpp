/*
 * Builds two radio buttons in a button group whose ids are the values themselves, so reading and
 * setting the value needs no mapping. One group signal keeps the font weight in step with any
 * change of state, another passes on clicks alone.
 */
#include "controls/customHorizontalRadio.h"

#include "controls/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

CustomHorizontalRadio::CustomHorizontalRadio(int value, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    const QStringList labels{u"不营业时间"_s, u"营业时间"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto *radio = new QRadioButton(labels.at(i), this);
        radio->setObjectName(i == 0 ? u"closedRadio"_s : u"openRadio"_s);
        radio->setCursor(Qt::PointingHandCursor);
        m_group->addButton(radio, i);
        row->addWidget(radio);
    }
    row->addStretch(1);
    setStyleSheet(u"QRadioButton { color: #F2F2F5; spacing: 6px; }"
                  u"QRadioButton:checked { color: #7E91FA; }"
                  u"QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px;"
                  u" border: 2px solid rgba(255,255,255,0.45); background: transparent; }"
                  u"QRadioButton::indicator:hover { border-color: #93A3FB; }"
                  u"QRadioButton::indicator:checked { border: 2px solid #7E91FA;"
                  u" background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,"
                  u" stop:0 #7E91FA, stop:0.45 #7E91FA, stop:0.55 transparent, stop:1 transparent); }"_s);
    // Style sheets do not re-polish fonts on state changes, so the weight follows in code.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        QFont font = m_group->button(id)->font();
        font.setWeight(checked ? QFont::DemiBold : QFont::Normal);
        m_group->button(id)->setFont(font);
    });
    setValue(value);
    // idClicked comes from user interaction and not from setChecked, which is why setValue stays
    // silent. Clicking the radio that is already chosen reports its value again.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { emit valueSelected(id); });
}

// Gives -1 while nothing is checked, as after construction with a value other than 0 or 1.
int CustomHorizontalRadio::value() const {
    return m_group->checkedId();
}

// A value without a radio is ignored and leaves the choice as it was.
void CustomHorizontalRadio::setValue(int value) {
    if (QAbstractButton *button = m_group->button(value))
        button->setChecked(true);
}

QRadioButton *CustomHorizontalRadio::radio(int value) const {
    return qobject_cast<QRadioButton *>(m_group->button(value));
}
