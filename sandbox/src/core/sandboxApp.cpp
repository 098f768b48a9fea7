#include "sandboxApp.h"

#include "jsonReader.h"
#include "jsonResponse.h"
#include "tlsMaterial.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A plain round avatar in one of six colours; enough for lists to show something real.
QByteArray avatarPng(int index) {
    static const QColor colours[] = {QColor(0x4c, 0x8b, 0xf5), QColor(0x34, 0xa8, 0x53),
                                     QColor(0xf2, 0x99, 0x1e), QColor(0xe9, 0x4f, 0x4f),
                                     QColor(0x8e, 0x5c, 0xd9), QColor(0x1f, 0xa9, 0xa8)};
    QImage image(128, 128, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; the fill also keeps the corners outside the circle
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The index counts from 1: 1 picks colours[0] and 6 picks colours[5]. An index of 0 would give
    // -1 and read outside the array; the avatar route's pattern admits only 1 to 6.
    painter.setBrush(colours[(index - 1) % 6]);
    painter.drawEllipse(0, 0, 128, 128);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(40, 22, 48, 48);
    // Pie angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse:
    // shoulders from y 78 down to 128, the image's lower edge.
    painter.drawPie(18, 78, 92, 100, 0, 180 * 16);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

SandboxApp::SandboxApp(SandboxOptions options, std::vector<std::unique_ptr<SandboxModule>> modules)
    : m_options(std::move(options))
    , m_modules(std::move(modules)) {}

SandboxApp::~SandboxApp() = default;

// Takes the port from the server, not from m_options, where it defaults to 0, so the result is
// useful only after listen() has succeeded. The trailing slash lets callers append relative paths
// directly.
QString SandboxApp::baseUrl() const {
    return u"https://127.0.0.1:%1/"_s.arg(m_server.port());
}

QString SandboxApp::caPath() const {
    return m_caPath;
}

QString SandboxApp::clientSettingsPath() const {
    return QDir(m_options.dataDir).filePath(u"client.ini"_s);
}

bool SandboxApp::start() {
    QDir dir;
    if (!dir.mkpath(m_options.dataDir))
        return m_error = u"cannot create the data folder %1"_s.arg(m_options.dataDir), false;
    QFile::setPermissions(m_options.dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir data(m_options.dataDir);

    m_lock = std::make_unique<QLockFile>(data.filePath(u"sandbox.lock"_s));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        return m_error = u"another sandbox is already using %1"_s.arg(m_options.dataDir), false;

    if (!m_settings.loadOrCreate(m_options.dataDir))
        return m_error = m_settings.errorString(), false;

    TlsMaterial tls(m_options.dataDir);
    if (!tls.ensure())
        return m_error = tls.errorString(), false;
    m_caPath = tls.caPath();

    if (!m_database.open(data.filePath(u"sandbox.db"_s)))
        return m_error = u"cannot open the database: %1"_s.arg(m_database.errorString()), false;
    if (!m_database.migrate(u"sessions"_s, Sessions::migrations()))
        return m_error = m_database.errorString(), false;
    for (const auto &module : m_modules) {
        if (!m_database.migrate(module->name(), module->migrations()))
            return m_error = m_database.errorString(), false;
    }

    m_context = std::make_unique<SandboxContext>(m_options.dataDir, m_database, m_settings);
    m_router = std::make_unique<Router>(*m_context);
    registerHelperRoutes();
    for (const auto &module : m_modules)
        module->registerRoutes(*m_router);

    m_server.setTlsConfiguration(tls.serverConfiguration());
    m_server.setLimits(m_settings.serverLimits());
    m_server.setHandler([this](const HttpRequest &request) { return m_router->dispatch(request); });
    m_server.setBodyLimit(
        [this](const QByteArray &method, const QString &path) { return m_router->bodyLimit(method, path); });
    if (!m_server.listen(QHostAddress::LocalHost, m_options.port))
        return m_error =
                   u"cannot listen on 127.0.0.1:%1: %2"_s.arg(m_options.port).arg(m_server.errorString()),
               false;
    m_context->setBaseUrl(baseUrl());

    try {
        m_context->setSeedsChatHistory(m_options.seedDemo && m_options.seedChatHistory);
        if (m_options.seedDemo) {
            // A module's demo data lands whole or not at all, so the next start seeds it again.
            for (const auto &module : m_modules) {
                Transaction transaction(m_database.connection());
                module->seedDemo(*m_context);
                transaction.commit();
            }
        }
    } catch (const ApiError &error) {
        return m_error = u"demo data: %1"_s.arg(error.detail), false;
    }
    for (const auto &module : m_modules) {
        if (!module->start(*m_context))
            return m_error = u"module %1 did not start"_s.arg(module->name()), false;
    }

    QVariantMap extra;
    for (const auto &module : m_modules)
        extra.insert(module->clientSettings(*m_context));
    if (!m_settings.writeClientSettings(m_options.dataDir, baseUrl(), m_caPath, extra))
        return m_error = u"cannot write %1"_s.arg(clientSettingsPath()), false;
    return true;
}

// Uses m_context, so it works only after start() has created it. Modules are keyed by name().
QJsonObject SandboxApp::stateDump() {
    QJsonObject modules;
    for (const auto &module : m_modules)
        modules.insert(module->name(), module->dumpState(*m_context));
    return {{u"baseUrl"_s, baseUrl()},
            {u"nowMs"_s, m_context->clock().nowMs()},
            {u"clockOffsetMs"_s, m_context->clock().offsetMs()},
            {u"sessions"_s, m_context->sessions().describe()},
            {u"faults"_s, m_context->faults().toJson()},
            {u"modules"_s, modules}};
}

void SandboxApp::registerHelperRoutes() {
    Router &router = *m_router;
    router.raw("GET", u"/sandbox/state"_s,
               [this](const HttpRequest &, SandboxContext &) { return jsonResponse(stateDump()); });

    // ?path=/mobileapp/…&limit=N — newest first.
    router.raw("GET", u"/sandbox/requests"_s, [](const HttpRequest &request, SandboxContext &context) {
        const QUrlQuery query = request.query();
        bool ok = false;
        int limit = query.queryItemValue(u"limit"_s).toInt(&ok);
        // A missing, non-numeric, zero or negative limit, such as "abc" or -5, falls back to the
        // log's full capacity.
        if (!ok || limit <= 0)
            limit = RequestLog::capacity;
        return jsonResponse(QJsonObject{
            {u"requests"_s,
             context.requests().toJson(query.queryItemValue(u"path"_s, QUrl::FullyDecoded), limit)}});
    });
    router.raw("DELETE", u"/sandbox/requests"_s, [](const HttpRequest &, SandboxContext &context) {
        context.requests().clear();
        return jsonResponse(QJsonObject{});
    });

    // {"path": "/mobileapp/…", "delayMs": N, "status": N, "truncate": bool, "drop": bool,
    // "unannounced": bool, "times": N}
    router.raw("POST", u"/sandbox/faults"_s, [](const HttpRequest &request, SandboxContext &context) {
        const JsonReader body = JsonReader::parse(request.body);
        QString path = body.string(u"path"_s);
        // "mobileapp/x" becomes "/mobileapp/x", and an empty path becomes "/".
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        // Tested after the slash is added, so "sandbox/faults" is refused too. A fault on these
        // paths could block the very calls that clear faults.
        if (path.startsWith(u"/sandbox/"_s))
            throw ApiError::badRequest(u"helper paths cannot fail"_s);
        QString error;
        const std::optional<Fault> fault = Fault::fromJson(body.object(), &error);
        if (!fault)
            throw ApiError::badRequest(error);
        context.faults().set(path, *fault);
        return jsonResponse(context.faults().toJson());
    });
    router.raw("GET", u"/sandbox/faults"_s, [](const HttpRequest &, SandboxContext &context) {
        return jsonResponse(context.faults().toJson());
    });
    router.raw("DELETE", u"/sandbox/faults"_s, [](const HttpRequest &, SandboxContext &context) {
        context.faults().clear();
        return jsonResponse(QJsonObject{});
    });

    // {"offsetMs": N}: the sandbox's clock runs N ms ahead of the system clock.
    router.raw("POST", u"/sandbox/clock"_s, [](const HttpRequest &request, SandboxContext &context) {
        // Replaces the offset rather than adding to it: sending 60000 twice leaves the clock one
        // minute ahead, and 0 returns it to system time.
        context.clock().setOffsetMs(JsonReader::parse(request.body).integer(u"offsetMs"_s));
        return jsonResponse(QJsonObject{{u"nowMs"_s, context.clock().nowMs()}});
    });

    // {"userId": N} → {"token": "…"}: a session without going through sign-in.
    router.raw("POST", u"/sandbox/sessions"_s, [](const HttpRequest &request, SandboxContext &context) {
        const qint64 userId = JsonReader::parse(request.body).integer(u"userId"_s);
        return jsonResponse(QJsonObject{{u"token"_s, context.sessions().create(userId)}});
    });
    router.raw("POST", u"/sandbox/sessions/expire"_s, [](const HttpRequest &, SandboxContext &context) {
        // The rows stay until a lookup deletes them, so the state dump still lists expired
        // sessions.
        context.sessions().expireAll();
        return jsonResponse(QJsonObject{});
    });

    // Answers with what arrived: method, path, raw query, headers, body.
    const RawHandler echo = [](const HttpRequest &request, SandboxContext &) {
        QJsonObject headers;
        // A repeated header shows only its last value, since inserting an existing name overwrites
        // it.
        for (const auto &[name, value] : request.headers)
            headers.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        return jsonResponse(QJsonObject{{u"method"_s, QString::fromLatin1(request.method)},
                                        {u"path"_s, request.path},
                                        {u"query"_s, QString::fromUtf8(request.rawQuery)},
                                        {u"headers"_s, headers},
                                        {u"body"_s, QString::fromUtf8(request.body)}});
    };
    router.raw("GET", u"/sandbox/echo"_s, echo, Router::defaultBodyLimit, true);
    router.raw("POST", u"/sandbox/echo"_s, echo, Router::defaultBodyLimit, true);

    // /sandbox/redirect/N answers 302 to /sandbox/redirect/N-1 … until /sandbox/redirect/0, which
    // echoes: a chain of exactly N redirects.
    router.raw(
        "GET", u"/sandbox/redirect/"_s,
        [echo](const HttpRequest &request, SandboxContext &context) {
            bool ok = false;
            // For /sandbox/redirect/3 this reads "3"; an empty or non-numeric rest makes ok false
            // and is refused below.
            const int hops = request.path.mid(qsizetype(qstrlen("/sandbox/redirect/"))).toInt(&ok);
            if (!ok || hops < 0 || hops > 100)
                throw ApiError::badRequest(u"hops must be 0 to 100"_s);
            if (hops == 0)
                return echo(request, context);
            HttpResponse response;
            response.status = 302;
            // The location has no host, so the client stays on this server and port.
            response.headers.append({"Location", "/sandbox/redirect/" + QByteArray::number(hops - 1)});
            return response;
        },
        Router::defaultBodyLimit, true);

    router.raw(
        "GET", u"/static/avatars/"_s,
        [](const HttpRequest &request, SandboxContext &) {
            // Anchored at both ends, so default-7.png or a longer path gets the 404, and
            // avatarPng() receives only 1 to 6.
            static const QRegularExpression name(u"^/static/avatars/default-([1-6])\\.png$"_s);
            const QRegularExpressionMatch match = name.match(request.path);
            if (!match.hasMatch())
                throw ApiError{ApiError::ErrorCode::notFound, u"文件不存在"_s, 404};
            HttpResponse response;
            response.contentType = "image/png";
            response.body = avatarPng(match.captured(1).toInt());
            return response;
        },
        Router::defaultBodyLimit, true);
}
