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
