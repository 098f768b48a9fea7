/*
 * Holds the fixed table of the navigation pane's entries and decides which one is highlighted and
 * which groups are open. choose() handles a click: it moves the highlight and answers where to go.
 * follow() handles the opposite direction, moving the highlight to suit a location that is already
 * shown, without asking for a navigation. Both end in select(), which opens the item's group and
 * emits the signals. The table's positions double as indexes, so order and numbering have to stay
 * in step.
 */
#include "pages/navigationPage/navigationEntries.h"

#include "router/routeParams.h"

using namespace Qt::Literals::StringLiterals;

namespace {
using Kind = NavigationEntry::Kind;
using Action = NavigationEntry::Action;

// Takes the route name without its slash and adds it, as target paths are compared with the shown
// location's path.
RouteLocation to(const QString &name, const QMap<QString, QString> &query = {}) {
    return {u'/' + name, query};
}
QMap<QString, QString> status(const QString &value) {
    return {{u"status"_s, value}};
}

QList<NavigationEntry> standardEntries() {
    const int top = -1;
    // Each index must equal the entry's position, because the methods look entries up with
    // at(index), and `group` and `highlight` refer to the same numbers. A group's highlight is the
    // item with the same target as the group: the transfer group 12 opens status 3 and so
    // highlights 14, not 13.
    QList<NavigationEntry> entries{
        {0, u"聊天"_s, Kind::Group, top, Action::Open, to(u"conversationListPage"_s), 1, false,
         Icon::MessageSquare},
        {1, u"聊天列表"_s, Kind::Item, 0, Action::Open, to(u"conversationListPage"_s), 1, false,
         Icon::MessageSquareText},
        {2, u"互关墙"_s, Kind::Item, 0, Action::Open, to(u"contactListPage"_s), 2, false, Icon::Users},
        {3, u"订单"_s, Kind::Group, top, Action::Open, to(u"manageOrder"_s, status(u"0"_s)), 4, false,
         Icon::ClipboardList},
        {4, u"进行中"_s, Kind::Item, 3, Action::Open, to(u"manageOrder"_s, status(u"0"_s)), 4, false,
         Icon::Clock},
        {5, u"已完成"_s, Kind::Item, 3, Action::Open, to(u"manageOrder"_s, status(u"1"_s)), 5, false,
         Icon::CircleCheck},
        {6, u"中止"_s, Kind::Item, 3, Action::Open, to(u"manageOrder"_s, status(u"2,10,11,12,110,111,112"_s)),
         6, false, Icon::Ban},
        {7, u"作品"_s, Kind::Group, top, Action::Open, to(u"manageContent"_s, status(u"0"_s)), 8, false,
         Icon::Image},
        {8, u"已发布"_s, Kind::Item, 7, Action::Open, to(u"manageContent"_s, status(u"0"_s)), 8, false,
         Icon::Send},
        {9, u"创建"_s, Kind::Item, 7, Action::Push, to(u"editContent"_s, {{u"content_id"_s, u"0"_s}}), 9,
         false, Icon::SquarePlus},
        {10, u"草稿"_s, Kind::Item, 7, Action::Open, to(u"manageContent"_s, status(u"1"_s)), 10, false,
         Icon::FileText},
        {11, u"日程"_s, Kind::Item, top, Action::Open, to(u"calendar"_s), 11, false, Icon::CalendarDays},
        {12, u"传输队列"_s, Kind::Group, top, Action::Open, to(u"transferList"_s, status(u"3"_s)), 14, true,
         Icon::ArrowUpDown},
        {13, u"传输中"_s, Kind::Item, 12, Action::Open, to(u"transferList"_s, status(u"1,2"_s)), 13, false,
         Icon::Download},
        {14, u"已完成"_s, Kind::Item, 12, Action::Open, to(u"transferList"_s, status(u"3"_s)), 14, false,
         Icon::FolderCheck},
        {15, u"传输失败"_s, Kind::Item, 12, Action::Open, to(u"transferList"_s, status(u"4,5"_s)), 15, false,
         Icon::TriangleAlert},
        // The footer's label is the user's name, which the frame draws itself.
        {NavigationEntries::footerIndex, QString(), Kind::Item, top, Action::Open, to(u"settings"_s),
         NavigationEntries::footerIndex, false, Icon::User},
    };
    return entries;
}
} // namespace

NavigationEntries::NavigationEntries(QObject *parent)
    : QObject(parent)
    , m_entries(standardEntries()) {}

QList<int> NavigationEntries::itemsOf(int group) const {
    QList<int> items;
    for (const NavigationEntry &entry : m_entries) {
        // Top-level entries carry -1 as their group, so without the second test itemsOf(-1) would
        // list them. itemsOf(12) gives 13, 14 and 15.
        if (entry.group == group && group >= 0)
            items << entry.index;
    }
    return items;
}

void NavigationEntries::setExpanded(int group, bool expanded) {
    // The range is checked before at(), which requires a valid index. Indexes of plain items and
    // requests that change nothing end here, so expandedChanged() stands for a real change.
    if (group < 0 || group >= count() || !m_entries.at(group).isGroup() || isExpanded(group) == expanded)
        return;
    if (expanded)
        m_expanded.insert(group);
    else
        m_expanded.remove(group);
    emit expandedChanged(group, expanded);
}

std::optional<NavigationRequest> NavigationEntries::choose(int index, const RouteLocation &shown) {
    if (index < 0 || index >= count())
        return std::nullopt;
    const NavigationEntry &chosen = m_entries.at(index);
    // The highlight moves before the targets are compared, so it is right even when there is
    // nowhere to go. With the list of status 0 on screen, choosing group 3 highlights item 4 and
    // answers nothing.
    select(chosen.highlight);
    if (RouteParams::sameTarget(chosen.target, shown))
        return std::nullopt;
    return NavigationRequest{chosen.action, chosen.target};
}

void NavigationEntries::follow(const RouteLocation &shown) {
    if (shown.isEmpty() || RouteParams::sameTarget(m_entries.at(m_selectedIndex).target, shown))
        return;
    for (const NavigationEntry &entry : m_entries) {
        // Groups are passed over because they share their target with one of their items, and the
        // item is the one to highlight.
        if (!entry.isGroup() && RouteParams::sameTarget(entry.target, shown)) {
            select(entry.index);
            return;
        }
    }
    // Same route with other values (the transfer list without a status, say): the section is
    // right even if no entry names exactly this list. An editor of an existing post is not
    // "创建", so push entries do not count here.
    if (m_entries.at(m_selectedIndex).target.path == shown.path)
        return;
    // Coming from the orders, "/transferList" without a status lands on 13, the first item with
    // that path. "/editContent" for an existing post matches only the push entry 9, so the
    // highlight stays put.
    for (const NavigationEntry &entry : m_entries) {
        if (!entry.isGroup() && entry.action == Action::Open && entry.target.path == shown.path) {
            select(entry.index);
            return;
        }
    }
}

void NavigationEntries::select(int index) {
    const int group = m_entries.at(index).group;
    // Runs before the comparison below, so choosing an item that is already highlighted still
    // reopens a group the user had closed.
    if (group >= 0)
        setExpanded(group, true); // show the newly highlighted item; the user may close it again
    if (index == m_selectedIndex)
        return;
    // Set before the signal, so that receivers asking selectedIndex() get the new value.
    m_selectedIndex = index;
    emit selectedIndexChanged(index);
}
