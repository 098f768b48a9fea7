#pragma once

#include "apiCall.h"
#include "httpMessage.h"

#include <QHash>

#include <functional>

class SandboxContext;

// Who may call a backend endpoint.
enum class Access {
    Public,  // signature only; a valid "Authorization" is still recognised and renewed
    Session, // signature and a valid session token in "Authorization"
};

// Which salt the request must be signed with.
enum class Signing {
    Configured, // the configuration's "Encrypt" (every endpoint but one)
    Initial,    // the clients' initial signing value (only the configuration endpoint)
};

using ApiHandler = std::function<ApiReply(ApiCall &call)>;
using RawHandler = std::function<HttpResponse(const HttpRequest &request, SandboxContext &context)>;

struct ApiOptions {
    Access access = Access::Session;
    Signing signing = Signing::Configured;
    qint64 maxBodyBytes = 1024 * 1024;
};

// Maps requests to handlers. Backend endpoints (api/get/post) get the conventions for free:
// signature check, session check, typed-error handling and the envelope with the renewed token.
// Raw routes (cloud disk, bucket, /sandbox helpers) answer with whatever HTTP they need.
// Paths are registered with or without a leading "/".
class Router {
public:
    static constexpr qint64 defaultBodyLimit = 1024 * 1024;

    explicit Router(SandboxContext &context);

    void get(const QString &path, Access access, ApiHandler handler);
    void post(const QString &path, Access access, ApiHandler handler);
    void api(const QByteArray &method, const QString &path, ApiOptions options, ApiHandler handler);

    // `prefix`: the route answers every path that starts with `path` (longest prefix wins).
    void raw(const QByteArray &method, const QString &path, RawHandler handler,
             qint64 maxBodyBytes = defaultBodyLimit, bool prefix = false);

    HttpDelivery dispatch(const HttpRequest &request);
    // Settings are loaded before routes are registered; a module may read them here (the
    // bucket's name is part of its paths).
    SandboxContext &context() const { return m_context; }
    qint64 bodyLimit(const QByteArray &method, const QString &path) const;

private:
    struct Route {
        ApiOptions options;
        ApiHandler api;
        RawHandler raw;
        bool prefix = false;
    };
    static QString normalized(const QString &path);
    const Route *find(const QByteArray &method, const QString &path) const;
    bool pathKnown(const QString &path) const;
    HttpResponse runApi(const Route &route, const HttpRequest &request);
    HttpResponse runRaw(const Route &route, const HttpRequest &request);
    HttpResponse failure(const ApiError &error) const;

    SandboxContext &m_context;
    QHash<QByteArray, QHash<QString, Route>> m_routes; // method -> path -> route
};
