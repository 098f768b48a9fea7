#include "myApp.h"

#include "composition/appComposition.h"
#include "composition/appEventsConnection.h"
#include "controls/theme.h"
#include "provider/common/appEvents.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

MyApp::MyApp(std::unique_ptr<TypeRegistry> shared, SessionCheck isUserLoggedIn, QWidget *parent)
    : QWidget(parent)
    , m_shared(shared ? std::move(shared) : std::make_unique<TypeRegistry>())
    , m_router(new Router(createAppRoutes(std::move(isUserLoggedIn)), this)) {
    setObjectName(u"myApp"_s);
    setWindowTitle(applicationTitle());
    Theme::apply(*qApp);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router);
    installAppPages(*m_router, *m_shared);
    // The one place where what services and pages ask for reaches the router, the notices and
    // the window.
    connectAppEvents(m_shared->get<AppEvents>(), *m_router);
}

MyApp::~MyApp() {
    // Pages go before the shared objects they may hold on to.
    delete m_router;
    m_shared.reset();
}

QCoro::Task<bool> MyApp::start() {
    return m_router->open({u"/login"_s, {}});
}

QString MyApp::applicationTitle() {
    return u"Tarnwick"_s;
}
