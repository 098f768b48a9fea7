/*
 * Stacks a label over a line edit and watches the whole application's mouse presses to decide when
 * the edit should lose focus. The edit's own signals are passed on as the widget's signals.
 */
#include "controls/autoUnfocusTextField.h"

#include "controls/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

AutoUnfocusTextField::AutoUnfocusTextField(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_edit(new QLineEdit(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label->setObjectName(u"fieldLabel"_s);
    m_label->setStyleSheet(u"color: #A8A8B3; font-size: 9pt;"_s);
    m_label->setBuddy(m_edit);
    m_edit->setPlaceholderText(label);
    m_edit->setClearButtonEnabled(true);
    column->addWidget(m_label);
    column->addWidget(m_edit);

    connect(m_edit, &QLineEdit::textChanged, this, &AutoUnfocusTextField::textChanged);
    // Focus is dropped before the signal goes out, so a slot that moves the focus elsewhere has
    // the last word.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        m_edit->clearFocus();
        emit submitted(m_edit->text());
    });
    // Installed on the application because presses on other widgets never reach this one. Qt drops
    // the filter when this object is destroyed.
    qApp->installEventFilter(this);
}

QString AutoUnfocusTextField::text() const {
    return m_edit->text();
}

void AutoUnfocusTextField::setText(const QString &text) {
    m_edit->setText(text);
}

bool AutoUnfocusTextField::eventFilter(QObject *watched, QEvent *event) {
    // Non-widget objects such as QWindow also pass through an application filter, so the type test
    // must come before the cast.
    if (event->type() == QEvent::MouseButtonPress && m_edit->hasFocus() && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        // Presses inside the field (its clear button, the text) keep the focus.
        if (target != m_edit && !m_edit->isAncestorOf(target) && target->window() == window())
            m_edit->clearFocus();
    }
    // The press is only observed, not consumed, so the clicked widget still receives it.
    return QWidget::eventFilter(watched, event);
}
