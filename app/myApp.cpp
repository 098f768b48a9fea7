#include "myApp.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/theme.h"

#include <QApplication>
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
    currentRoot = this;
}

MyApp::~MyApp() {
    if (currentRoot == this)
        currentRoot = nullptr;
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
