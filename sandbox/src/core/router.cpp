/*
 * Finds the route for a request, runs its handler and turns every outcome, exceptions included,
 * into a response. dispatch() records the request and asks for a fault, looks up the route, hands
 * over to runApi() or runRaw(), and lays the fault over the result last. Refusals and errors go
 * through failure(), which builds the envelope. Routes live in one table per method, and
 * bodyLimit() uses the same lookup as dispatch().
 */
#include "router.h"

#include "envelope.h"
#include "sandboxContext.h"
#include "signature.h"

#include <QTextStream>

#include <exception>

using namespace Qt::StringLiterals;

namespace {
void logFailure(const QString &what) {
    QTextStream(stderr) << "tarnwick-sandbox: " << what << Qt::endl;
}
} // namespace

// Only a reference is kept, so the context must outlive the router.
Router::Router(SandboxContext &context)
    : m_context(context) {}

// Applied at registration only; find() compares the request's path as it comes.
QString Router::normalized(const QString &path) {
    return path.startsWith(u'/') ? path : u'/' + path;
}

void Router::get(const QString &path, Access access, ApiHandler handler) {
    api("GET", path, ApiOptions{access}, std::move(handler));
}

void Router::post(const QString &path, Access access, ApiHandler handler) {
    api("POST", path, ApiOptions{access}, std::move(handler));
}

void Router::api(const QByteArray &method, const QString &path, ApiOptions options, ApiHandler handler) {
    Route route;
    route.options = options;
    route.api = std::move(handler);
    // Registering the same method and path again replaces the earlier route.
    m_routes[method].insert(normalized(path), std::move(route));
}

void Router::raw(const QByteArray &method, const QString &path, RawHandler handler, qint64 maxBodyBytes,
                 bool prefix) {
    Route route;
    // Only the body limit of the options counts for a raw route; runRaw() looks at neither access
    // nor signing.
    route.options.maxBodyBytes = maxBodyBytes;
    route.raw = std::move(handler);
    route.prefix = prefix;
    m_routes[method].insert(normalized(path), std::move(route));
}

// An exact path beats any prefix. The pointer refers into m_routes, so it must not be kept across
// a registration.
const Router::Route *Router::find(const QByteArray &method, const QString &path) const {
    const auto methodRoutes = m_routes.constFind(method);
    if (methodRoutes == m_routes.cend())
        return nullptr;
    if (const auto exact = methodRoutes->constFind(path); exact != methodRoutes->cend())
        return &*exact;
    const Route *best = nullptr;
    qsizetype bestLength = -1;
    for (auto it = methodRoutes->cbegin(); it != methodRoutes->cend(); ++it) {
        // The match is plain text: prefix "/disk" also takes "/diskette". For "/a/b/c", "/a/b/"
        // (5) beats "/a/" (3) whatever the hash order, since two different prefixes of one path
        // cannot have equal length.
        if (it->prefix && path.startsWith(it.key()) && it.key().size() > bestLength) {
            best = &*it;
            bestLength = it.key().size();
        }
    }
    return best;
}

// Called once the request's own method found nothing, so a hit means another method serves the
// path: 405 instead of 404.
bool Router::pathKnown(const QString &path) const {
    for (auto it = m_routes.cbegin(); it != m_routes.cend(); ++it) {
        if (find(it.key(), path))
            return true;
    }
    return false;
}

qint64 Router::bodyLimit(const QByteArray &method, const QString &path) const {
    const Route *route = find(method, path);
    return route ? route->options.maxBodyBytes : defaultBodyLimit;
}

HttpResponse Router::failure(const ApiError &error) const {
    // The detail goes to stderr only; the client sees just the message.
    if (!error.detail.isEmpty())
        logFailure(error.message + u": "_s + error.detail);
    return Envelope::response(error.httpStatus, error.code, QJsonValue::Null, QJsonValue::Null, error.message,
                              m_context.clock().nowSeconds(), QString());
}

HttpDelivery Router::dispatch(const HttpRequest &request) {
    // Helper calls are neither recorded nor given a fault, so a test can steer the sandbox without
    // disturbing what it observes. The closing slash is part of the test.
    const bool helper = request.path.startsWith(u"/sandbox/"_s);
    std::optional<Fault> fault;
    if (!helper) {
        m_context.requests().record(request, m_context.clock().nowMs());
        fault = m_context.faults().take(request.path);
    }

    HttpDelivery delivery;
    const Route *route = find(request.method, request.path);
    if (!route) {
        delivery.response =
            pathKnown(request.path)
                ? failure(ApiError{ApiError::ErrorCode::methodNotAllowed, u"请求方法不支持"_s, 405})
                : failure(ApiError{ApiError::ErrorCode::notFound, u"接口不存在"_s, 404});
    } else {
        delivery.response = route->api ? runApi(*route, request) : runRaw(*route, request);
    }

    // The handler has already run, so its side effects stand even when the reply is dropped or its
    // status replaced. A status of 0 keeps the handler's own, and the body is left as it was.
    if (fault) {
        if (fault->status)
            delivery.response.status = fault->status;
        delivery.delayMs = fault->delayMs;
        delivery.truncate = fault->truncate;
        delivery.drop = fault->drop;
        delivery.unannounced = fault->unannounced;
    }
    return delivery;
}

HttpResponse Router::runApi(const Route &route, const HttpRequest &request) {
    const SandboxSettings &settings = m_context.settings();
    const QString salt =
        route.options.signing == Signing::Initial ? settings.initialSigningSalt() : settings.encrypt();
    try {
        // The signature comes first, so a badly signed request is refused before its session is
        // looked up.
        if (const std::optional<ApiError> error = Signature::check(request, salt, m_context.clock().nowMs()))
            return failure(*error);
        const QString token = QString::fromUtf8(request.header("authorization"));
        const std::optional<qint64> userId = m_context.sessions().userFor(token);
        if (route.options.access == Access::Session && !userId)
            return failure(ApiError::notSignedIn());

        // On a public route an unrecognised token is not an error; the handler sees no user and an
        // empty token.
        ApiCall call(request, m_context, userId, userId ? token : QString());
        const ApiReply reply = route.api(call);
        QString replyToken;
        if (reply.token) {
            // A token set by the handler wins over renewal. Otherwise the session is looked up
            // again, because the handler may have ended it; then nothing is renewed and the reply
            // carries an empty token.
            replyToken = *reply.token;
        } else if (userId && m_context.sessions().userFor(token)) {
            m_context.sessions().renew(token);
            replyToken = token;
        }
        // The HTTP status is 200 whatever reply.code says; the code travels inside the envelope.
        return Envelope::response(200, reply.code, reply.data, reply.exdata, reply.message,
                                  m_context.clock().nowSeconds(), replyToken);
    } catch (const ApiError &error) {
        return failure(error);
    } catch (const std::exception &error) {
        return failure(ApiError::internal(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        // Catches thrown values of any other type, which would otherwise escape through
        // dispatch().
        return failure(ApiError::internal(u"unknown exception"_s));
    }
}

HttpResponse Router::runRaw(const Route &route, const HttpRequest &request) {
    try {
        return route.raw(request, m_context);
    } catch (const ApiError &error) {
        // Outside the backend's conventions a refusal is a plain HTTP error.
        ApiError raw = error;
        // Other statuses pass through unchanged. The copy is needed because the caught error is
        // const.
        if (raw.httpStatus == 200)
            raw.httpStatus = 400;
        return failure(raw);
    } catch (const std::exception &error) {
        return failure(ApiError::internal(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        return failure(ApiError::internal(u"unknown exception"_s));
    }
}
