#pragma once

#include "router/routeLocation.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Builds the page of a route for a location; nullptr when the location cannot make one (a
// required parameter is missing), which makes the navigation fail and leaves the current page.
using PageBuilder = std::function<QWidget *(const RouteLocation &location)>;
// Asked before a route is shown: another location to show instead, or nothing to stay.
using RouteRedirect = std::function<QCoro::Task<std::optional<RouteLocation>>(const RouteLocation &location)>;

struct RouteDefinition {
    QString path; // starts with "/"
    PageBuilder build;
    // Shown inside the navigation frame (every route but sign-in).
    bool framed = true;
    RouteRedirect redirect;

    // Routes are named by their path without the leading "/".
    QString name() const { return path.mid(1); }
};

// Every route of the client, addressed by path and by name.
class RouteTable {
public:
    // False for a path without a leading "/", without a builder, or already in the table.
    bool add(RouteDefinition route);
    // Replaces the page builder of a route that is in the table.
    bool setBuilder(const QString &path, PageBuilder build);

    const RouteDefinition *byPath(const QString &path) const;
    const RouteDefinition *byName(const QString &name) const;
    QStringList paths() const;

private:
    std::vector<RouteDefinition> m_routes;
};
