#include "myApp.h"

#include "router/sessionNavigator.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
MyApp *currentRoot = nullptr;

// Dark surfaces everywhere, in the colour of the window backdrop the client asks the host for,
// so pages look the same with or without a translucent backdrop.
void applyDarkTheme() {
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s))
        QApplication::setStyle(fusion);
    const QColor background(0x22, 0x22, 0x22);
    const QColor surface(0x2c, 0x2c, 0x2c);
    const QColor text(0xf2, 0xf2, 0xf2);
    const QColor dimmed(0x80, 0x80, 0x80);
    const QColor accent(0x2f, 0x80, 0xed);
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, background.lighter(115));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent.lighter(130));
    // Translucent surfaces: black at 30 %.
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0, 77));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    QApplication::setPalette(palette);
}
} // namespace

MyApp::MyApp(std::unique_ptr<TypeRegistry> shared, SessionCheck isUserLoggedIn, QWidget *parent)
    : QWidget(parent)
    , m_shared(shared ? std::move(shared) : std::make_unique<TypeRegistry>())
    , m_router(new Router(createAppRoutes(std::move(isUserLoggedIn)), this)) {
    setObjectName(u"myApp"_s);
    setWindowTitle(applicationTitle());
    applyDarkTheme();
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router);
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
