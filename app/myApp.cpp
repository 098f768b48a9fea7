#include "myApp.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/theme.h"
#include "pages/orderPages/manageOrderPage.h"
#include "router/sessionNavigator.h"
#include "services/route/simpleRouteService.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
MyApp *currentRoot = nullptr;
} // namespace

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
    // "点击查看" on the transfer notices opens the transfer list wherever it was shown.
    connect(&customSnackbar::events(), &SnackbarEvents::transferListRequested, m_router,
            [router = m_router] { router->openNamed(u"transferList"_s); });
    // Services name routes; only the root knows the router.
    SimpleRouteService::setNavigator(
        [router = QPointer<Router>(m_router)](const QString &name, const SimpleRouteService::Query &query) {
            if (router)
                router->pushNamed(name, query);
        });
    installOrderNotices();
    // Sign-in and sign-out reach the router and the window through it.
    m_sessionNavigator = std::make_unique<SessionNavigator>(*m_router);
    SessionNavigation::install(m_sessionNavigator.get());
    currentRoot = this;
}

MyApp::~MyApp() {
    if (currentRoot == this)
        currentRoot = nullptr;
    if (SessionNavigation::current() == m_sessionNavigator.get())
        SessionNavigation::install(nullptr);
    // Pages go before the shared objects they may hold on to.
    delete m_router;
    m_shared.reset();
}

MyApp *MyApp::instance() {
    return currentRoot;
}

QCoro::Task<bool> MyApp::start() {
    return m_router->open({u"/login"_s, {}});
}

QString MyApp::applicationTitle() {
    return u"Tarnwick"_s;
}
