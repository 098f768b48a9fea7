/*
 * Builds a direction menu and a field menu, hangs each on a button supplied by the owner, and
 * reports choices as signals carrying the value stored in the chosen action. The current sort is
 * not kept here: the owner passes it to show(), which updates icon, tip, label and check marks
 * together. Call show() once after construction, because the buttons have no icon or label until
 * then.
 */
#include "controls/sortMenus.h"

#include "controls/cardGrid.h"
#include "controls/icons/icons.h"
#include "controls/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// 32 pixels of content plus 6 of padding above and below make the 44-pixel entry.
const QString kTallMenuStyle = u"QMenu::item { min-height: 32px; padding: 6px 28px 6px 20px; }"_s;
} // namespace

SortMenus::SortMenus(const std::function<QToolButton *(const QString &objectName)> &addButton,
                     const QList<Field> &fields, Options options, QWidget *menuParent)
    : QObject(menuParent) {
    auto *directionMenu = new QMenu(menuParent);
    directionMenu->setObjectName(u"sortDirectionMenu"_s);
    if (options.tallDirectionItems)
        directionMenu->setStyleSheet(kTallMenuStyle);
    // Owned by the menu, so the group lives as long as the actions it manages.
    m_directions = new QActionGroup(directionMenu);
    CardGrid::addChoice(directionMenu, m_directions, u"升序"_s, u"asc"_s);
    CardGrid::addChoice(directionMenu, m_directions, u"降序"_s, u"desc"_s);
    // QActionGroup emits triggered when an action is activated, not when its check mark is set
    // with setChecked().
    connect(m_directions, &QActionGroup::triggered, this,
            [this](QAction *action) { emit sortTypeChosen(action->data().toString()); });
    m_direction = addButton(u"sortDirectionButton"_s);
    m_direction->setToolButtonStyle(Qt::ToolButtonIconOnly);
    attach(m_direction, directionMenu, options.placement);

    auto *fieldMenu = new QMenu(menuParent);
    fieldMenu->setObjectName(u"sortFieldMenu"_s);
    m_fields = new QActionGroup(fieldMenu);
    // The pair holds the value first, while addChoice takes the text first.
    for (const auto &[value, text] : fields)
        CardGrid::addChoice(fieldMenu, m_fields, text, value);
    fieldMenu->addSeparator();
    connect(m_fields, &QActionGroup::triggered, this,
            [this](QAction *action) { emit sortFieldChosen(action->data().toString()); });
    m_field = addButton(u"sortFieldButton"_s);
    m_field->setToolButtonStyle(Qt::ToolButtonTextOnly);
    attach(m_field, fieldMenu, options.placement);
}

// setMenu() does not take ownership, so the menu stays with its parent. In the pointer case the
// menu is the connection's context, which ends the connection if the menu is destroyed before the
// button.
void SortMenus::attach(QToolButton *button, QMenu *menu, Placement placement) {
    if (placement == Placement::BelowButton) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
    } else {
        connect(button, &QToolButton::clicked, menu, [menu] { menu->popup(QCursor::pos()); });
    }
}

void SortMenus::show(const QString &sortType, const QString &sortField, const QString &label) const {
    const QColor iconColour = QColor::fromRgba(Theme::text);
    // Any value other than "asc" gets the descending icon and tip.
    const bool ascending = sortType == u"asc"_s;
    m_direction->setIcon(
        Icons::icon(ascending ? Icon::ArrowUpNarrowWide : Icon::ArrowDownWideNarrow, iconColour));
    m_direction->setToolTip(ascending ? u"升序"_s : u"降序"_s);
    CardGrid::check(m_directions, sortType);
    m_field->setText(label);
    CardGrid::check(m_fields, sortField);
}
