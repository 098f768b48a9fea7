/*
 * Lays out the search box, a stretch and then the buttons in one row, and builds each button with
 * the shared look.
 */
#include "controls/listPageHeader.h"

#include "controls/listSearchBox.h"

#include <QHBoxLayout>
#include <QToolButton>

ListPageHeader::ListPageHeader(const QString &searchPlaceholder, QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
    , m_search(new ListSearchBox(searchPlaceholder, this)) {
    m_row->setContentsMargins(0, 0, 8, 0);
    m_row->setSpacing(6);
    m_row->addWidget(m_search);
    // The stretch takes the spare width, so buttons appended after it gather at the right edge.
    m_row->addStretch(1);
}

QToolButton *ListPageHeader::addButton(const QString &objectName) {
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setProperty("listHeader", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    m_row->addWidget(button);
    return button;
}
