/*
 * Keeps a stack of pages and shows the top one, inside the shared frame or directly in the stacked
 * layout. The open and push calls all run navigate(), which settles redirects, builds the page,
 * changes the stack, then calls present() and reports the new location; back() takes the last
 * three steps for the page below. A navigation counter drops an older call that is still waiting
 * on a redirect.
 */
#include "router/router.h"

#include "utils/logCategories.h"

#include <QStackedLayout>

#include <algorithm>

namespace {
// A redirect chain longer than this is a loop in the table.
constexpr int maxRedirects = 8;

RouteLocation named(const QString &name, const QMap<QString, QString> &query) {
    return {u'/' + name, query};
}
} // namespace

Router::Router(RouteTable table, QWidget *parent)
    : QWidget(parent)
    , m_table(std::move(table))
    , m_layout(new QStackedLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
}

Router::~Router() = default;

QCoro::Task<bool> Router::open(RouteLocation location) {
    return navigate(std::move(location), Mode::Replace);
}

QCoro::Task<bool> Router::openNamed(const QString &name, const QMap<QString, QString> &query) {
    return navigate(named(name, query), Mode::Replace);
}

QCoro::Task<bool> Router::push(RouteLocation location) {
    return navigate(std::move(location), Mode::Push);
}

QCoro::Task<bool> Router::pushNamed(const QString &name, const QMap<QString, QString> &query) {
    return navigate(named(name, query), Mode::Push);
}

QCoro::Task<bool> Router::navigate(RouteLocation location, Mode mode) {
    // Taken before the first wait; each later navigation raises m_navigation, so a waiting call
    // sees that it is out of date, even if the newer one fails.
    const quint64 navigation = ++m_navigation;
    QPointer<Router> self(this);

    const RouteDefinition *route = m_table.byPath(location.path);
    for (int redirects = 0; route && route->redirect; ++redirects) {
        // Eight redirects may be followed; a location reached by the eighth that has a redirect of
        // its own ends the navigation.
        if (redirects == maxRedirects) {
            qCWarning(lcUi) << "route redirects loop at" << location.path;
            co_return false;
        }
        // Copied so that the callable outlives the wait even if the table changes meanwhile.
        const RouteRedirect redirect = route->redirect;
        const std::optional<RouteLocation> target = co_await redirect(location);
        // self is tested first, as m_navigation belongs to a router that may be gone.
        if (!self || navigation != m_navigation)
            co_return false; // a newer navigation took over while the redirect was asked
        if (!target)
            break;
        location = *target;
        route = m_table.byPath(location.path);
    }
    if (!route) {
        qCWarning(lcUi) << "no route" << location.path;
        co_return false;
    }

    // Built before the stack is touched, so that a failure here has closed nothing yet.
    QWidget *page = route->build(location);
    if (!page) {
        qCWarning(lcUi) << "route" << location.path << "could not build its page";
        co_return false;
    }
    page->setParent(this);
    page->hide();

    if (mode == Mode::Replace) {
        for (Entry &entry : m_stack)
            dispose(entry);
        m_stack.clear();
    }
    m_stack.push_back({location, route->framed, page});
    present();
    emit locationChanged(location);
    co_return true;
}

bool Router::back() {
    if (m_stack.size() < 2)
        return false;
    dispose(m_stack.back());
    m_stack.pop_back();
    present();
    emit locationChanged(m_stack.back().location);
    return true;
}

RouteLocation Router::currentLocation() const {
    return m_stack.empty() ? RouteLocation() : m_stack.back().location;
}

QWidget *Router::currentPage() const {
    return m_stack.empty() ? nullptr : m_stack.back().page.data();
}

void Router::present() {
    if (m_stack.empty())
        return;
    const Entry &top = m_stack.back();
    if (top.framed && m_frameBuilder) {
        if (!m_frame) {
            m_frame = m_frameBuilder();
            m_layout->addWidget(m_frame);
        }
        if (top.page)
            m_frame->showPage(top.page, top.location);
        m_layout->setCurrentWidget(m_frame);
    } else if (top.page) {
        // A page that back() uncovers is already in the layout and must not be added twice.
        if (m_layout->indexOf(top.page) < 0)
            m_layout->addWidget(top.page);
        m_layout->setCurrentWidget(top.page);
    }
    if (top.page)
        top.page->show();

    // The frame lives while framed pages are stacked; sign-in alone disposes of it.
    const bool anyFramed =
        std::any_of(m_stack.cbegin(), m_stack.cend(), [](const Entry &e) { return e.framed; });
    if (m_frame && (!anyFramed || !m_frameBuilder)) {
        m_layout->removeWidget(m_frame);
        m_frame->hide();
        m_frame->deleteLater();
        // Cleared at once, because deleteLater() leaves the object alive until the event loop runs
        // and present() would reuse it.
        m_frame = nullptr;
    }
}

void Router::dispose(Entry &entry) {
    // Later, not now: the page may be the one whose button asked for this navigation.
    if (entry.page) {
        entry.page->hide();
        entry.page->deleteLater();
    }
}
