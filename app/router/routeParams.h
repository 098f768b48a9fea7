#pragma once

#include "router/routeLocation.h"

#include <QList>
#include <QString>

// The query values of each route as its page reads them, with the route's defaults. Pages and
// the navigation pane go through here so that "/manageOrder" and "/manageOrder?status=1" are
// understood as the same place.
namespace RouteParams {

// The status list a route shows when its location gives none: [1] for the order and transfer
// lists, [0] for content management; empty for routes without a status list.
QList<int> defaultStatus(const QString &path);
// True for the routes that take a status list.
bool hasStatusList(const QString &path);

// The location's "status" list, the route's default when the parameter is missing.
QList<int> status(const RouteLocation &location);
// "order_id" of the picture workspace and the script editor; 0 when missing or not a number.
int orderId(const RouteLocation &location);
// "content_id" of the content editor; 0 (a new post) when missing or not a number.
int contentId(const RouteLocation &location);
// "is_buyer" of the picture workspace: true exactly when the text is "true".
bool isBuyer(const RouteLocation &location);

// True when both locations show the same page with the same data: same path and equal values
// of the parameters that route reads (defaults filled in). Values a route does not read, such as
// "is_buyer" of the script editor, do not make a difference.
bool sameTarget(const RouteLocation &a, const RouteLocation &b);

} // namespace RouteParams
