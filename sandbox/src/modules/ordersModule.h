#pragma once

#include "core/sandboxModule.h"

#include <QByteArray>
#include <QCache>

// Orders between sellers and buyers: the order list with search, status groups, sorting and the
// clean-up filters; an order's information, phases, service limit, attributes and retouched
// pictures; the phase update; the seller's cloud-disk access for an order (sealed like the
// configuration payload); the records of uploaded originals. Only an order's buyer or seller may
// read or change it. The module checks the call and who makes it; OrdersStore holds the tables
// and their queries.
//
// Pictures: GET /static/orders/covers/<id>.jpg and /static/orders/pictures/<id>.jpg are generated.
// Helpers: POST /sandbox/orders/generate, /sandbox/orders/attr, /sandbox/orders/service_limit.
class OrdersModule : public SandboxModule {
public:
    QString name() const override { return QStringLiteral("orders"); }
    QList<Migration> migrations() const override;
    void registerRoutes(Router &router) override;
    void seedDemo(SandboxContext &context) override;
    QJsonObject dumpState(SandboxContext &context) const override;

private:
    void registerListRoute(Router &router);
    void registerOrderInfoRoutes(Router &router);
    void registerPictureRoutes(Router &router);
    void registerUploadRoutes(Router &router);
    void registerHelperRoutes(Router &router);

    // Generated JPEGs by name; bounded so a long benchmark does not grow the sandbox.
    QCache<QString, QByteArray> m_pictures{48 * 1024 * 1024};
};
