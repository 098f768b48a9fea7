/*
 * Reads the typed query values of routes, fills in default status lists by path, and from these
 * decides whether two locations are the same place. sameTarget() compares through the same readers
 * the pages use, so a change to a default or a key changes both reading and comparison.
 */
#include "router/routeParams.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString statusKey = u"status"_s;
const QString orderIdKey = u"order_id"_s;
const QString contentIdKey = u"content_id"_s;
const QString isBuyerKey = u"is_buyer"_s;
const QString conversationKey = u"selectedConversation"_s;
} // namespace

namespace RouteParams {

QList<int> defaultStatus(const QString &path) {
    if (path == u"/manageOrder"_s || path == u"/transferList"_s)
        return {1};
    if (path == u"/manageContent"_s)
        return {0};
    return {};
}

bool hasStatusList(const QString &path) {
    return path == u"/manageOrder"_s || path == u"/transferList"_s || path == u"/manageContent"_s;
}

QList<int> status(const RouteLocation &location) {
    // The default applies only to a missing parameter: "/manageOrder?status=" reads as an empty
    // list, not [1].
    return location.statusList(statusKey, defaultStatus(location.path));
}

int orderId(const RouteLocation &location) {
    return location.integer(orderIdKey);
}

int contentId(const RouteLocation &location) {
    return location.integer(contentIdKey);
}

bool isBuyer(const RouteLocation &location) {
    return location.isTrue(isBuyerKey);
}

bool sameTarget(const RouteLocation &a, const RouteLocation &b) {
    if (a.path != b.path)
        return false;
    const QString &path = a.path;
    // Lists compare in order, so "status=0,1" and "status=1,0" are different targets.
    if (hasStatusList(path))
        return status(a) == status(b);
    if (path == u"/manageImage"_s)
        return orderId(a) == orderId(b) && isBuyer(a) == isBuyer(b);
    if (path == u"/editScript"_s)
        return orderId(a) == orderId(b);
    if (path == u"/editContent"_s)
        return contentId(a) == contentId(b);
    // has() keeps a missing conversation apart from an empty one, which text() alone would read
    // alike.
    if (path == u"/chatPage"_s)
        return a.has(conversationKey) == b.has(conversationKey) &&
               a.text(conversationKey) == b.text(conversationKey);
    // The other routes read no parameters.
    return true;
}

} // namespace RouteParams
