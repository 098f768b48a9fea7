/*
 * Runs a chat service inside the sandbox: HTTP routes for signatures, file transfer and test
 * helpers, plus a server that clients reach over wss at the address from clientSettings(). start()
 * builds the parts in dependency order: an SQLite connection with its checkpointer, the signing
 * key, the store, the demo data if asked for, then the server. Routes work on the store, which
 * hands outgoing frames to a callback that passes them on to the server. seedDemo() must run
 * before start(), which reads the flag it sets. The signing key, the port and the seeding mark
 * live in chat_meta, so they outlast a restart.
 */
#include "chatModule.h"

#include "chatDemo.h"
#include "chatServer.h"
#include "chatStore.h"
#include "chatUserSig.h"
#include "core/jsonReader.h"
#include "core/jsonResponse.h"
#include "core/sandboxContext.h"
#include "core/sandboxSettings.h"
#include "core/tlsMaterial.h"
#include "core/walCheckpointer.h"
#include "modules/demoUsers.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Key of the chat_meta row that start() sets to "1" in the same transaction as the demo
// conversations, so that later starts skip them.
const QString demoSeedKey = u"demoConversations"_s;

// Maps a backend user id to the id used in chat: 10002 becomes "txim10002". Chat tables and
// signatures hold the prefixed form, so a bare number would match nobody.
QString chatUserId(qint64 backendUserId) {
    return u"txim"_s + QString::number(backendUserId);
}

// Runs a helper and turns a refusal of the chat service into a 400 with its code and text.
HttpResponse helper(const std::function<QJsonObject()> &work) {
    // Only ChatError is caught. An ApiError, such as the one store() throws before the service has
    // started, passes through to the caller.
    try {
        return jsonResponse(work());
    } catch (const ChatError &error) {
        return jsonResponse({{u"code"_s, error.code}, {u"desc"_s, error.desc}}, 400);
    }
}

// A missing key reads as an empty string. Callers rely on this to spot a first run: the signing
// key fails its length test, the port converts to 0 and the seeding mark differs from "1".
QString metaValue(const QSqlDatabase &db, const QString &key) {
    QSqlQuery query = runSql(db, u"SELECT value FROM chat_meta WHERE key = ?"_s, {key});
    return query.next() ? query.value(0).toString() : QString();
}

// Inserts or overwrites in one statement. The ON CONFLICT clause needs a unique constraint on
// chat_meta.key; without one SQLite rejects the statement.
void setMetaValue(const QSqlDatabase &db, const QString &key, const QString &value) {
    runSql(
        db,
        u"INSERT INTO chat_meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"_s,
        {key, value});
}

} // namespace

ChatModule::ChatModule() = default;

ChatModule::~ChatModule() {
    // Order matters: the server holds references into the store, so it goes first, and the store
    // works on the database connection, so it goes before the connection is closed.
    // removeDatabase() comes last because Qt expects no QSqlDatabase copy or query to be using the
    // connection by then.
    m_server.reset();
    m_store.reset();
    m_checkpointer.reset();
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QList<Migration> ChatModule::migrations() const {
    return chatMigrations();
}

// Gives the routes access to a store that exists only once start() has created it. Routes are
// registered independently of that, so an early request gets an error here instead of a null
// dereference.
ChatStore &ChatModule::store() const {
    if (!m_store)
        throw ApiError::internal(u"the chat service has not started"_s);
    return *m_store;
}

// Going through QVariant accepts the id both as a JSON number and as a string of digits. A missing
// or non-numeric setting gives 0.
qint64 ChatModule::appId(const SandboxContext &context) const {
    return context.settings().appConfig().value(u"TximAppId"_s).toVariant().toLongLong();
}

void ChatModule::registerRoutes(Router &router) {
    router.get(
        u"mobileapp/common/usersig/get_user_sig"_s, Access::Session, [this](ApiCall &call) -> ApiReply {
            const QString userId = call.query(u"user_id"_s);
            // A signature logs its holder in as that user: only the signed-in user's own is issued.
            if (userId != chatUserId(call.userId()))
                return ApiReply::failure(ApiError::ErrorCode::forbidden, u"无权获取该用户的签名"_s);
            if (!m_userSig)
                throw ApiError::internal(u"the chat service has not started"_s);
            const qint64 id = appId(call.context());
            // The third argument is an absolute expiry time in seconds, not a duration. upload()
            // later checks against the same clock, app id and user id, so all of these must agree
            // for the signature to pass.
            const QString sig =
                m_userSig->issue(id, userId, call.context().clock().nowSeconds() + userSigLifetimeSeconds);
            return QJsonObject{{u"sig"_s, sig}, {u"appid"_s, id}};
        });
    registerFileRoutes(router);
    registerHelperRoutes(router);
}

HttpResponse ChatModule::upload(const HttpRequest &request, SandboxContext &context, bool image) {
    // The uploader proves who they are with their chat signature, as at login.
    const QString userId = QString::fromUtf8(request.header("x-chat-user"));
    const QString sig = QString::fromUtf8(request.header("x-chat-sig"));
    // Raw routes answer with their own JSON, so this reports 503 in the code/desc form instead of
    // throwing as store() does. It has to come before the check below, which dereferences
    // m_userSig.
    if (!m_store || !m_userSig)
        return jsonResponse({{u"code"_s, ChatCode::serverError}, {u"desc"_s, u"chat service not started"_s}},
                            503);
    // Expired and invalid signatures both give 401 but carry different codes, so a client can tell
    // when a fresh signature is enough.
    switch (m_userSig->check(sig, appId(context), userId, context.clock().nowSeconds())) {
    case ChatUserSig::Check::expired:
        return jsonResponse({{u"code"_s, ChatCode::userSigExpired}, {u"desc"_s, u"userSig expired"_s}}, 401);
    case ChatUserSig::Check::invalid:
        return jsonResponse({{u"code"_s, ChatCode::userSigInvalid}, {u"desc"_s, u"userSig invalid"_s}}, 401);
    case ChatUserSig::Check::valid:
        break;
    }
    // The name travels percent-encoded in the query: "a%20b.png" is stored as "a b.png".
    const QString name = request.query().queryItemValue(u"name"_s, QUrl::FullyDecoded);
    // A ChatError from storing the body becomes a 400 with the same code and desc fields as a
    // success, where code is 0 and data describes the stored upload.
    return helper([&] {
        ChatFiles &files = m_store->files();
        const QJsonObject stored = image ? files.storeImage(userId, name, request.body)
                                         : files.storeFile(userId, name, request.body);
        return QJsonObject{{u"code"_s, 0}, {u"desc"_s, QString()}, {u"data"_s, stored}};
    });
}

void ChatModule::registerFileRoutes(Router &router) {
    // The bytes of a picture or file, then a message that names the upload's fileID. The limits are
    // the routes' own, so an oversized upload is refused (413) before its body is read.
    router.raw(
        "POST", u"/chat-upload/image"_s,
        [this](const HttpRequest &request, SandboxContext &context) {
            return upload(request, context, true);
        },
        ChatFiles::maxImageBytes);
    router.raw(
        "POST", u"/chat-upload/file"_s,
        [this](const HttpRequest &request, SandboxContext &context) {
            return upload(request, context, false);
        },
        ChatFiles::maxFileBytes);
    // /chatfiles/<fileID>[/large|/thumb]: anyone holding the address (the ids are random).
    router.raw(
        "GET", u"/chatfiles/"_s,
        [this](const HttpRequest &request, SandboxContext &) {
            // For "/chatfiles/abc/thumb" the rest is "abc/thumb", giving the id "abc" and the
            // variant "thumb". For "/chatfiles/abc" the variant is empty. Everything after the
            // first slash counts as the variant, so "abc/x/y" asks for "x/y".
            const QString rest = request.path.mid(QStringLiteral("/chatfiles/").size());
            const QString fileId = rest.section(u'/', 0, 0);
            const QString variant = rest.section(u'/', 1);
            const std::optional<ChatFiles::Stored> stored =
                m_store ? m_store->files().locate(fileId, variant) : std::nullopt;
            QFile file(stored ? stored->path : QString());
            // The test of stored comes first, so neither open() nor the fields below are reached
            // without a record. An unknown id and a file that cannot be opened give the same 404.
            if (!stored || !file.open(QIODevice::ReadOnly))
                return jsonResponse({{u"code"_s, ChatCode::messageNotFound}, {u"desc"_s, u"no such file"_s}},
                                    404);
            HttpResponse response;
            response.contentType = stored->contentType;
            response.body = file.readAll();
            // Pictures are left to display inline; other files are offered as a download under
            // their uploaded name. The filename*=UTF-8'' form takes a percent-encoded name, which
            // keeps the header plain ASCII: "a b.pdf" is sent as "a%20b.pdf".
            if (!stored->isImage) {
                response.headers.append({"Content-Disposition", "attachment; filename*=UTF-8''" +
                                                                    QUrl::toPercentEncoding(stored->name)});
            }
            return response;
        },
        Router::defaultBodyLimit, true);
}

void ChatModule::registerHelperRoutes(Router &router) {
    // {"from", "to" | "groupID", "text" | "customData" [, "customDesc", "customExt"]}: a message
    // sent as another user, delivered like any other.
    router.raw("POST", u"/sandbox/chat/send"_s, [this](const HttpRequest &request, SandboxContext &) {
        return helper([&] {
            const JsonReader body = JsonReader::parse(request.body);
            const QString from = body.string(u"from"_s);
            store().ensureProfile(from);
            QJsonObject target;
            // groupID wins when both are given, and "to" is then not read. Only user ids go
            // through ensureProfile(); a group must already exist or be made through the group
            // helper.
            if (body.has(u"groupID"_s))
                target[u"groupID"_s] = body.string(u"groupID"_s);
            else
                target[u"receiver"_s] = body.string(u"to"_s);
            if (target.contains(u"receiver"_s))
                store().ensureProfile(target.value(u"receiver"_s).toString());
            // "text" wins over "customData". Without "text", "customData" is read as the payload,
            // while the description and extension fall back to empty strings.
            const QJsonObject elem =
                body.has(u"text"_s)
                    ? QJsonObject{{u"elemType"_s, 1},
                                  {u"textElem"_s, QJsonObject{{u"text"_s, body.string(u"text"_s)}}}}
                    : QJsonObject{
                          {u"elemType"_s, 2},
                          {u"customElem"_s,
                           QJsonObject{
                               {u"data"_s, body.string(u"customData"_s)},
                               {u"desc"_s, body.optionalString(u"customDesc"_s).value_or(QString())},
                               {u"extension"_s, body.optionalString(u"customExt"_s).value_or(QString())}}}};
            // No client message id or cloud data is passed, and the mention list keeps its empty
            // default, so messages sent this way mention nobody.
            return store().messages().send(from, target, elem, {}, {});
        });
    });
    // {"from" (a user or a list of users), "to", "wording"}: friend requests as other users.
    router.raw("POST", u"/sandbox/chat/friend_request"_s,
               [this](const HttpRequest &request, SandboxContext &) {
                   return helper([&] {
                       const JsonReader body = JsonReader::parse(request.body);
                       const QString wording = body.optionalString(u"wording"_s).value_or(QString());
                       // A list of senders arrives as one batch: one event for the receiver.
                       const bool batch = body.object().value(u"from"_s).isArray();
                       const QStringList from =
                           batch ? body.stringList(u"from"_s) : QStringList{body.string(u"from"_s)};
                       for (const QString &sender : from)
                           store().ensureProfile(sender);
                       // The JSON type decides, not the number of senders: ["txim1"] still takes
                       // the batch path, while "txim1" takes addFriend(). In that second case the
                       // list holds exactly one entry, so first() is valid.
                       if (batch)
                           store().friends().addFriendRequests(from, body.string(u"to"_s), wording);
                       else
                           store().friends().addFriend(from.first(), body.string(u"to"_s), wording);
                       return QJsonObject{};
                   });
               });
    // {"from", "groupID", "wording"}: a request to join a group.
    router.raw(
        "POST", u"/sandbox/chat/group_request"_s, [this](const HttpRequest &request, SandboxContext &) {
            return helper([&] {
                const JsonReader body = JsonReader::parse(request.body);
                store().groups().addGroupApplication(body.string(u"from"_s), body.string(u"groupID"_s),
                                                     body.optionalString(u"wording"_s).value_or(QString()));
                return QJsonObject{};
            });
        });
    // {"groupID", "name", "owner", "members": [...]}: a group outside the orders (tests, benchmarks).
    router.raw("POST", u"/sandbox/chat/group"_s, [this](const HttpRequest &request, SandboxContext &) {
        return helper([&] {
            const JsonReader body = JsonReader::parse(request.body);
            const QString owner = body.string(u"owner"_s);
            store().ensureProfile(owner);
            store().groups().createGroup(body.string(u"groupID"_s), body.string(u"name"_s), owner,
                                         body.stringList(u"members"_s));
            return QJsonObject{};
        });
    });
    // {"groupID", "from", "count"}: history for paging tests and benchmarks, written in one go.
    router.raw("POST", u"/sandbox/chat/fill"_s, [this](const HttpRequest &request, SandboxContext &) {
        return helper([&] {
            const JsonReader body = JsonReader::parse(request.body);
            const qint64 count = body.integer(u"count"_s);
            // The range is tested on the 64-bit value before the cast to int below. Otherwise
            // 4294967297 would be cut down to 1 and accepted.
            if (count < 1 || count > 1'000'000)
                throw ChatError{ChatCode::invalidParameters, u"count must be 1 to 1000000"_s};
            store().messages().fill(body.string(u"groupID"_s), body.string(u"from"_s), int(count));
            return QJsonObject{};
        });
    });
    // {"from", "to"}: the customer-service typing notice (or another custom payload as "data"),
    // delivered to an online user and never stored.
    router.raw("POST", u"/sandbox/chat/typing"_s, [this](const HttpRequest &request, SandboxContext &) {
        return helper([&] {
            const JsonReader body = JsonReader::parse(request.body);
            const QString from = body.optionalString(u"from"_s).value_or(ChatServer::customerServiceId);
            store().ensureProfile(from);
            // sendOnline() returns nothing, so the reply is the same empty object whether or not
            // the receiver was online.
            store().messages().sendOnline(from, body.string(u"to"_s),
                                          body.optionalString(u"data"_s).value_or(ChatServer::typingNotice));
            return QJsonObject{};
        });
    });
    // {"userID", "expiresInSeconds"}: a signature with any lifetime (negative: already expired).
    router.raw("POST", u"/sandbox/chat/usersig"_s,
               [this](const HttpRequest &request, SandboxContext &context) {
                   const JsonReader body = JsonReader::parse(request.body);
                   // The lifetime is added to the current time: -60 gives a signature that ran out
                   // a minute ago, which upload() answers with userSigExpired. Without the field
                   // the lifetime equals that of the signed-in route.
                   const qint64 lifetime =
                       body.optionalInteger(u"expiresInSeconds"_s).value_or(userSigLifetimeSeconds);
                   const QString sig = m_userSig->issue(appId(context), body.string(u"userID"_s),
                                                        context.clock().nowSeconds() + lifetime);
                   return jsonResponse({{u"sig"_s, sig}, {u"sdkAppID"_s, appId(context)}});
               });
    router.raw("GET", u"/sandbox/chat/state"_s, [this](const HttpRequest &, SandboxContext &context) {
        return jsonResponse(dumpState(context));
    });
}

void ChatModule::seedDemo(SandboxContext &context) {
    // The conversations need the service's store: they are written once it has started.
    m_seedDemo = true;
    const qint64 now = context.clock().nowMs();
    const QString seller = chatUserId(DemoUsers::sellerId);
    // The demo seller already knows the demo buyer and one colleague, and has a request waiting.
    for (const auto &[a, b] :
         {std::pair{seller, chatUserId(DemoUsers::buyerId)}, std::pair{seller, u"txim10002"_s}}) {
        // A friendship is two rows, one for each direction, so the two pairs give four rows.
        // Writing just one would make it one-sided. ON CONFLICT DO NOTHING lets seeding run again
        // over existing rows.
        for (const auto &[x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            runSql(
                context.db(),
                u"INSERT INTO chat_friends (user_id, friend_id, added_ms) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"_s,
                {x, y, now});
        }
    }
    // No friendship row is written for this sender, so the request stays open for the seller to
    // answer.
    runSql(context.db(),
           u"INSERT INTO chat_friend_requests (from_user, to_user, wording, time_ms) VALUES (?, ?, ?, ?)"
           " ON CONFLICT DO NOTHING"_s,
           {u"txim20002"_s, seller, u"你好，想咨询一下拍摄档期"_s, now});
}

// Returns false if the database cannot be opened, the store cannot load, the TLS material is
// missing or no port can be bound. Demo data that fails to seed with a ChatError or ApiError is
// only logged, and the service starts without it.
bool ChatModule::start(SandboxContext &context) {
    // Its own connection: chat writes are many and small, and WAL with synchronous=NORMAL keeps them
    // cheap without changing how the rest of the sandbox writes. Its checkpoints run on a thread of
    // their own, so that their syncs do not hold up the frames of the service.
    const QString path = QDir(context.dataDir()).filePath(u"sandbox.db"_s);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        qWarning("chat: cannot open the database: %s", qPrintable(db.lastError().text()));
        return false;
    }
    QSqlQuery pragma(db);
    // These settings belong to a connection, not to the database file, so the sandbox's main
    // connection does not pass them on. busy_timeout waits up to five seconds for a lock held by
    // another connection. With wal_autocheckpoint=0 this connection no longer checkpoints by
    // itself, so the WAL would keep growing without the checkpointer below.
    for (const char *statement : {"PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=5000",
                                  "PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=0"})
        pragma.exec(QString::fromLatin1(statement));
    // It gets the path rather than db because a Qt SQL connection may be used only in the thread
    // that created it.
    m_checkpointer = std::make_unique<WalCheckpointer>(path, checkpointIntervalMs);
    m_checkpointer->start();

    QString key = metaValue(db, u"userSigKey"_s);
    // The key is 64 hex digits, 32 bytes once decoded. Any other length, including the empty value
    // of a first run, is replaced and stored. Keeping the key lets signatures issued earlier still
    // pass after a restart.
    if (key.size() != 64) {
        key = randomHex(32);
        setMetaValue(db, u"userSigKey"_s, key);
    }
    m_userSig = std::make_unique<ChatUserSig>(QByteArray::fromHex(key.toLatin1()));
    // An existing row is left alone, so a restart does not reset a profile that has changed since.
    runSql(db,
           u"INSERT INTO chat_profiles (user_id, nick_name, face_url, updated_ms) VALUES (?, ?, '', ?)"
           " ON CONFLICT DO NOTHING"_s,
           {u"customerservice"_s, u"客服兼CEO"_s, context.clock().nowMs()});

    m_store = std::make_unique<ChatStore>(db, context.clock(), context.baseUrl(),
                                          QDir(context.dataDir()).filePath(u"chat/files"_s),
                                          [this](const QString &userId, const QByteArray &frame) {
                                              // The store is built before the server, so m_server
                                              // is still null while loading and seeding run.
                                              // Frames produced in that time are dropped here.
                                              if (m_server)
                                                  m_server->deliver(userId, frame);
                                          });
    try {
        m_store->load();
    } catch (const ApiError &error) {
        qWarning("chat: cannot load: %s", qPrintable(error.detail));
        return false;
    }

    // Comes after load(), so the demo data goes into a store that already holds its saved state.
    // The mark is written inside the batch: if seeding fails, the mark is abandoned with it and
    // the next seeded start tries again.
    if (m_seedDemo && metaValue(db, demoSeedKey) != u"1"_s) {
        // Once per data folder, in one transaction: the 2,000 messages of the long history take
        // a moment only that way.
        try {
            m_store->beginBatch();
            ChatDemo(*m_store, context.baseUrl()).seed();
            setMetaValue(db, demoSeedKey, u"1"_s);
            m_store->commitBatch();
        } catch (const ChatError &error) {
            qWarning("chat: demo data not seeded: %s", qPrintable(error.desc));
            m_store->abandonBatch();
        } catch (const ApiError &error) {
            qWarning("chat: demo data not seeded: %s", qPrintable(error.detail));
            m_store->abandonBatch();
        }
    }
    m_server = std::make_unique<ChatServer>(*m_store, *m_userSig, context.clock(), appId(context));
    // The base URL ends in a slash, so adding "image" or "file" to this address gives the two
    // upload routes.
    m_server->setUploadUrl(context.baseUrl() + u"chat-upload/"_s);
    TlsMaterial tls(context.dataDir());
    if (!tls.ensure()) {
        qWarning("chat: %s", qPrintable(tls.errorString()));
        return false;
    }
    // The same port across restarts, so connected clients find the service again.
    const quint16 remembered = quint16(metaValue(db, u"port"_s).toUInt());
    // The stored port comes first. Without one, defaultPort is used only when the sandbox itself
    // is on 38443, and any other instance passes 0, which lets the system choose, so it does not
    // compete for defaultPort.
    const quint16 first =
        remembered ? remembered : (context.baseUrl().endsWith(u":38443/"_s) ? defaultPort : 0);
    if (!m_server->listen(tls.serverConfiguration(), first)) {
        qWarning("chat: port %u is taken (%s); using a free one", first, qPrintable(m_server->errorString()));
        if (!m_server->listen(tls.serverConfiguration(), 0)) {
            qWarning("chat: cannot listen: %s", qPrintable(m_server->errorString()));
            return false;
        }
    }
    // Saves the port actually bound, known only after listening when 0 was asked for. If 45001 was
    // taken and the system gave 51234, the row now says 51234 and the next start tries that first.
    setMetaValue(db, u"port"_s, QString::number(m_server->port()));
    return true;
}

QVariantMap ChatModule::clientSettings(const SandboxContext &) const {
    if (!m_server)
        return {};
    return {{u"chat/serviceUrl"_s, u"wss://127.0.0.1:%1"_s.arg(m_server->port())}};
}

QJsonObject ChatModule::dumpState(SandboxContext &) const {
    if (!m_store)
        return {};
    QJsonObject state = m_store->dump();
    // The server's live values are added on top of the store's dump and would replace entries with
    // the same names there.
    state[u"port"_s] = m_server->port();
    state[u"online"_s] = m_server->onlineUsers();
    state[u"sentByPriority"_s] = m_server->sentByPriority();
    return state;
}
