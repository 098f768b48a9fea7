#pragma once

#include "router/appRoutes.h"
#include "router/router.h"
#include "utils/typeRegistry.h"

#include <QWidget>

#include <memory>

// The root of the client's UI: it owns the shared objects every screen asks for by type (the
// same instance for every asker, created on first use, disposed with the root), gives the
// application its dark theme, shows the router's pages, starting at "/login", and connects the
// shared AppEvents to the router, the notices and the window once.

class MyApp : public QWidget {
    Q_OBJECT
public:
    MyApp(std::unique_ptr<TypeRegistry> shared, SessionCheck isUserLoggedIn, QWidget *parent = nullptr);
    ~MyApp() override;

    TypeRegistry &shared() { return *m_shared; }
    template <typename T> T &sharedObject() { return m_shared->get<T>(); }

    Router &router() { return *m_router; }

    // Opens the start location "/login" (which forwards a signed-in user).
    QCoro::Task<bool> start();

    static QString applicationTitle();

private:
    std::unique_ptr<TypeRegistry> m_shared;
    Router *m_router;
};
