#pragma once

#include "router/routeTable.h"

#include <QCoro/QCoroTask>

#include <functional>

// The client's route table. Sign-in ("/login") sends a signed-in user on to the order list;
// no other route looks at the session. Sections that are not built yet show a placeholder page.
using SessionCheck = std::function<QCoro::Task<bool>()>;
RouteTable createAppRoutes(SessionCheck isUserLoggedIn);

// Where "/login" sends a user with a valid session.
RouteLocation signedInStartLocation();

class Router;
class TypeRegistry;

// Gives `router` the navigation frame and the pages that exist so far. The frame calls the
// shared NavigationServices of `shared` (AppNavigationServices unless start-up put others
// there first) and moves the host's window; `shared` must outlive `router`.
void installAppPages(Router &router, TypeRegistry &shared);
