#pragma once

#include "router/routeFrame.h"
#include "router/routeLocation.h"
#include "router/routeTable.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedLayout;

// Shows the client's pages by route. "open" replaces everything shown with the target; "push"
// lays the target over the current page, and back() returns to it. A route's redirect is asked
// before its page is built. When navigations overlap (a redirect still being asked), the newest
// one wins and the older ones are dropped.
class Router : public QWidget {
    Q_OBJECT
public:
    explicit Router(RouteTable table, QWidget *parent = nullptr);
    ~Router() override;

    const RouteTable &table() const { return m_table; }
    RouteTable &table() { return m_table; }

    // True when the target (or where its redirect led) is now shown.
    QCoro::Task<bool> open(RouteLocation location);
    QCoro::Task<bool> openNamed(const QString &name, const QMap<QString, QString> &query = {});
    QCoro::Task<bool> push(RouteLocation location);
    QCoro::Task<bool> pushNamed(const QString &name, const QMap<QString, QString> &query = {});
    // Closes the page on top; false when only one (or no) page is shown.
    bool back();

    // Empty before the first navigation.
    RouteLocation currentLocation() const;
    QWidget *currentPage() const;
    // How many pages are stacked (1 after an open).
    int depth() const { return int(m_stack.size()); }

    // Makes the navigation frame for framed routes; without one, framed pages show on their own.
    void setFrameBuilder(std::function<RouteFrame *()> builder) { m_frameBuilder = std::move(builder); }
    RouteFrame *frame() const { return m_frame; }

signals:
    void locationChanged(const RouteLocation &location);

private:
    enum class Mode { Replace, Push };
    struct Entry {
        RouteLocation location;
        bool framed = true;
        QPointer<QWidget> page;
    };

    QCoro::Task<bool> navigate(RouteLocation location, Mode mode);
    void present();
    static void dispose(Entry &entry);

    RouteTable m_table;
    std::vector<Entry> m_stack;
    QStackedLayout *m_layout;
    QPointer<RouteFrame> m_frame;
    std::function<RouteFrame *()> m_frameBuilder;
    quint64 m_navigation = 0;
};
