/*
 * Keeps routes in insertion order and finds them by a linear search on the path, which add() keeps
 * unique.
 */
#include "router/routeTable.h"

bool RouteTable::add(RouteDefinition route) {
    // "/" alone is refused too: its name would be empty, and byName() finds nothing for that.
    if (!route.path.startsWith(u'/') || route.path.size() < 2 || !route.build || byPath(route.path))
        return false;
    m_routes.push_back(std::move(route));
    return true;
}

bool RouteTable::setBuilder(const QString &path, PageBuilder build) {
    for (RouteDefinition &route : m_routes) {
        if (route.path == path && build) {
            route.build = std::move(build);
            return true;
        }
    }
    return false;
}

// The pointer aims into m_routes, so a later add() may invalidate it.
const RouteDefinition *RouteTable::byPath(const QString &path) const {
    for (const RouteDefinition &route : m_routes) {
        if (route.path == path)
            return &route;
    }
    return nullptr;
}

const RouteDefinition *RouteTable::byName(const QString &name) const {
    return name.isEmpty() ? nullptr : byPath(u'/' + name);
}

QStringList RouteTable::paths() const {
    QStringList result;
    for (const RouteDefinition &route : m_routes)
        result << route.path;
    return result;
}
