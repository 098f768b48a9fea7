#pragma once

#include <QCoro/QCoroTask>

class NavigationServices;

// "退出登录": ends the session (started at once and left to run) and removes the cached profile.
// The session's end is what brings the sign-in page, in the sign-in window: the services' logout
// asks the root for it once the token and the user id are gone, so the page is built once and
// never bounces back to a session that still counts.
QCoro::Task<void> signOut(NavigationServices &services);
