#pragma once

#include "controls/icons/icon.h"
#include "router/routeLocation.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

struct NavigationEntry {
    enum class Kind { Group, Item };
    // Open replaces what the frame shows; push lays the target over it.
    enum class Action { Open, Push };

    int index = 0;
    QString label;
    Kind kind = Kind::Item;
    // The group an item belongs to, -1 for entries at the top level.
    int group = -1;
    Action action = Action::Open;
    RouteLocation target;
    // The entry highlighted when this one is chosen: itself, or a group's first item.
    int highlight = 0;
    // A line above the entry divides the pane.
    bool separatorBefore = false;
    Icon icon = Icon::User;

    bool isGroup() const { return kind == Kind::Group; }
};

// A navigation the pane asks the router for.
struct NavigationRequest {
    NavigationEntry::Action action = NavigationEntry::Action::Open;
    RouteLocation target;
    bool operator==(const NavigationRequest &) const = default;
};

// The pane's entries and which one is highlighted, without any widget: choosing an entry
// highlights it (a group highlights its first item) and says where to go, unless the entry's
// target is what is already shown; when pages navigate by themselves the highlight follows the
// shown location. Groups open to show the highlighted item.
class NavigationEntries : public QObject {
    Q_OBJECT
public:
    // The profile entry at the pane's foot; it opens "settings".
    static constexpr int footerIndex = 16;

    explicit NavigationEntries(QObject *parent = nullptr);

    // Entries 0 to 15 in pane order, then the footer.
    const QList<NavigationEntry> &entries() const { return m_entries; }
    const NavigationEntry &entry(int index) const { return m_entries.at(index); }
    int count() const { return int(m_entries.size()); }
    QList<int> itemsOf(int group) const;

    int selectedIndex() const { return m_selectedIndex; }

    bool isExpanded(int group) const { return m_expanded.contains(group); }
    void setExpanded(int group, bool expanded);

    // Highlights what choosing `index` highlights and answers the navigation to run, or nothing
    // when the entry's target is `shown` already (or the index is not an entry).
    std::optional<NavigationRequest> choose(int index, const RouteLocation &shown);

    // Moves the highlight to the entry that shows `shown`: the highlighted entry stays when it
    // shows it; else the first item with that target; else, when the highlight is in another
    // section, the first item that opens the same route. Locations no entry leads to (an order's
    // pictures, a chat) keep the highlight where the user came from.
    void follow(const RouteLocation &shown);

signals:
    void selectedIndexChanged(int index);
    void expandedChanged(int group, bool expanded);

private:
    void select(int index);

    QList<NavigationEntry> m_entries;
    int m_selectedIndex = 0;
    QSet<int> m_expanded;
};
