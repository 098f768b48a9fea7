#pragma once

#include "router/routeTable.h"

#include <QCoro/QCoroTask>

#include <functional>

// The client's route table: every path, whether it sits in the navigation frame, and the one
// redirect. Sign-in ("/login") sends a signed-in user on to the order list; no other route looks
// at the session. Every route shows a placeholder page until the application's composition
// (installAppPages) gives it its real page.
using SessionCheck = std::function<QCoro::Task<bool>()>;
RouteTable createAppRoutes(SessionCheck isUserLoggedIn);

// Where "/login" sends a user with a valid session.
RouteLocation signedInStartLocation();
