/*
 * Serves sign-in, user profiles and client releases, plus helper routes that let tests read codes,
 * expire them and swap the offered release. Handlers build a short-lived store over the context's
 * database connection and clock, and the sign-in routes end in a new session. Routes are
 * registered independently of the publisher, which exists only once start() has run; downloads and
 * client settings therefore check for it. Profile pictures and installers go out through raw
 * routes, and the addresses pointing to them are built from the same prefixes.
 */
#include "accountModule.h"

#include "accountDemo.h"
#include "accountStore.h"
#include "core/jsonResponse.h"
#include "core/sandboxContext.h"
#include "passwordThrottle.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Used both to register the route and to cut the file name out of the path, so the two can't drift
// apart. Stored avatar addresses contain "/sandbox-media/" too, and the SQL in start() looks for
// that text.
const QString mediaPrefix = u"/sandbox-media/account/"_s;
const QString downloadPrefix = u"/sandbox-downloads/"_s;

QString mediaDir(const SandboxContext &context) {
    return context.dataDir() + u"/account-media"_s;
}

// The store is made anew for each use, so no handler keeps one between requests.
AccountStore storeOf(SandboxContext &context) {
    return AccountStore(context.db(), context.clock());
}

// "https://127.0.0.1:PORT/" + a path that starts with "/".
QString absolute(const SandboxContext &context, const QString &value) {
    // Anything without a leading slash, such as a full address or an empty text, passes through
    // unchanged.
    if (!value.startsWith(u'/'))
        return value;
    QString base = context.baseUrl();
    // The base ends in a slash and the value starts with one; dropping the first avoids "//" in
    // the joined address.
    if (base.endsWith(u'/'))
        base.chop(1);
    return base + value;
}

QString maskedPhone(const QString &phone) {
    // "12345678901" becomes "123****8901". Any other length, empty included, gives "***", so a
    // short number isn't shown almost whole.
    return phone.size() == 11 ? phone.left(3) + u"****"_s + phone.right(4) : u"***"_s;
}

QString maskedEmail(const QString &email) {
    const qsizetype at = email.indexOf(u'@');
    // "abc@host" becomes "a***@host". Without an "@", or with nothing before it, the result is
    // empty.
    return at > 0 ? email.left(1) + u"***"_s + email.mid(at) : QString();
}

void printLine(const QString &text) {
    QTextStream out(stdout);
    out << text << Qt::endl;
}

// A sign-in reply: the user's id as "data", a new session token as "exdata" and "token".
ApiReply signedIn(ApiCall &call, qint64 userId) {
    // Nothing is verified here: callers must have accepted the code or password before they pass
    // the user id in.
    const QString token = call.context().sessions().create(userId);
    ApiReply reply{QJsonValue(userId)};
    reply.exdata = token;
    reply.token = token;
    reply.message = u"登录成功"_s;
    return reply;
}

// The device record members and their JSON types, in the order the client sends them.
struct DeviceMember {
    // A plain character pointer rather than a QString, so that the table below can be constexpr.
    const char16_t *name;
    enum Kind { Text, Boolean, Integer } kind;
};
constexpr DeviceMember deviceMembers[] = {
    {u"brand", DeviceMember::Text},
    {u"is_physical_device", DeviceMember::Boolean},
    {u"uuid", DeviceMember::Text},
    {u"model", DeviceMember::Text},
    {u"user_id", DeviceMember::Integer},
    {u"platform", DeviceMember::Text},
    {u"platform_version", DeviceMember::Text},
    {u"app_version", DeviceMember::Text},
    {u"app_build_number", DeviceMember::Text},
    {u"app_name", DeviceMember::Text},
    {u"app_package_name", DeviceMember::Text},
    {u"location", DeviceMember::Text},
};

} // namespace

QList<Migration> AccountModule::migrations() const {
    return AccountStore::migrations();
}

void AccountModule::registerRoutes(Router &router) {
    registerSignIn(router);
    registerProfile(router);
    registerReleases(router);
    registerHelpers(router);
}

// Signing in by code takes two calls, one to request the code and one to check it; signing in by
// password takes one and goes through the throttle. Both ways finish in signedIn().
void AccountModule::registerSignIn(Router &router) {
    router.post(u"mobileapp/user/pass/post_login_code"_s, Access::Public, [](ApiCall &call) -> ApiReply {
        const QString phone = call.body().string(u"phone"_s);
        AccountStore store = storeOf(call.context());
        const AccountStore::CodeRequest request = store.requestCode(phone);
        switch (request.outcome) {
        case AccountStore::CodeRequest::Outcome::InvalidPhone:
            return ApiReply::failure(ApiError::ErrorCode::badRequest, u"手机号格式不正确"_s);
        case AccountStore::CodeRequest::Outcome::RateLimited: {
            // Accepted but not sent: "data" says how many seconds to wait.
            ApiReply reply{QJsonValue(request.secondsUntilNext)};
            reply.message = u"验证码发送过于频繁，请%1秒后再试"_s.arg(request.secondsUntilNext);
            return reply;
        }
        // The only outcome that leaves the switch, so request.code is used below only when a code
        // was issued.
        case AccountStore::CodeRequest::Outcome::Sent:
            break;
        }
        // The sandbox's "text message": its console, and the /sandbox/sms helper.
        printLine(u"短信验证码 %1: %2（%3 分钟内有效）"_s.arg(phone, request.code)
                      .arg(AccountStore::codeLifetimeMs / 60000));
        // Zero means there is nothing to wait for. The rate-limited reply above has the same shape
        // with the seconds left, so a client tells the two apart by this number.
        ApiReply reply{QJsonValue(0)};
        reply.message = u"验证码已发送"_s;
        return reply;
    });

    router.post(u"mobileapp/user/pass/post_verify_code"_s, Access::Public, [](ApiCall &call) -> ApiReply {
        const QString phone = call.body().string(u"phone"_s);
        const QString code = call.body().string(u"code"_s);
        AccountStore store = storeOf(call.context());
        // Each refusal has a code of its own, 40110 to 40113, so a client can tell a typing error
        // from a code that must be requested again.
        switch (store.checkCode(phone, code)) {
        case AccountStore::CodeCheck::Wrong:
            return ApiReply::failure(40110, u"验证码错误"_s);
        case AccountStore::CodeCheck::Expired:
            return ApiReply::failure(40111, u"验证码已过期，请重新获取"_s);
        case AccountStore::CodeCheck::Missing:
            return ApiReply::failure(40112, u"请先获取验证码"_s);
        case AccountStore::CodeCheck::TooManyAttempts:
            return ApiReply::failure(40113, u"验证码错误次数过多，请重新获取"_s);
        case AccountStore::CodeCheck::Accepted:
            break;
        }
        // Signing in with a code also signs a new phone number up.
        const std::optional<qint64> userId = store.userIdForPhone(phone, true);
        // An accepted code alone doesn't guarantee a user, and the optional must hold one before
        // it is dereferenced.
        if (!userId)
            return ApiReply::failure(ApiError::ErrorCode::badRequest, u"手机号格式不正确"_s);
        return signedIn(call, *userId);
    });

    router.post(u"mobileapp/user/pass/post_login_password"_s, Access::Public, [](ApiCall &call) -> ApiReply {
        const QString phone = call.body().string(u"phone"_s);
        const QString password = call.body().string(u"password"_s);
        PasswordThrottle throttle(call.db(), call.context().clock());
        // Zero means not locked. The lock is tested before the password, so during a lock even the
        // right password is refused, and the attempt isn't recorded as a further failure.
        if (const qint64 waitMs = throttle.lockedForMs(phone)) {
            // Rounds up to whole minutes so the message never says 0: 1 ms gives 1, 60000 ms gives
            // 1 and 60001 ms gives 2.
            const qint64 minutes = (waitMs + 59'999) / 60'000;
            return ApiReply::failure(40121, u"密码错误次数过多，请%1分钟后再试"_s.arg(minutes));
        }
        const std::optional<qint64> userId = storeOf(call.context()).checkPassword(phone, password);
        // One message for an unknown phone and a wrong password: nobody learns who has an account.
        if (!userId) {
            // Recorded for whatever phone was sent, with or without an account, so the throttle
            // treats both alike.
            throttle.recordFailure(phone);
            return ApiReply::failure(40120, u"手机号或密码错误"_s);
        }
        throttle.recordSuccess(phone);
        return signedIn(call, *userId);
    });

    router.post(u"mobileapp/user/pass/post_login_device_info"_s, Access::Session,
                [](ApiCall &call) -> ApiReply {
                    const JsonReader &body = call.body();
                    // Reads each member with the reader for its JSON type and drops the value;
                    // what gets stored is the raw body, not these results.
                    for (const DeviceMember &member : deviceMembers) {
                        const QString key = QString::fromUtf16(member.name);
                        switch (member.kind) {
                        case DeviceMember::Text:
                            body.string(key);
                            break;
                        case DeviceMember::Boolean:
                            body.boolean(key);
                            break;
                        case DeviceMember::Integer:
                            body.integer(key);
                            break;
                        }
                    }
                    // The body names a user of its own, which must be the session's user. The
                    // check comes before recordDevice(), so a mismatch stores nothing.
                    if (body.integer(u"user_id"_s) != call.userId())
                        throw ApiError::forbidden(u"无权为其他用户登记设备"_s);
                    // Keeps the request's bytes as they came; /sandbox/account/devices later hands
                    // them back as text.
                    storeOf(call.context()).recordDevice(call.userId(), call.request().body);
                    ApiReply reply;
                    reply.message = u"设备信息已登记"_s;
                    return reply;
                });
}

void AccountModule::registerProfile(Router &router) {
    router.get(u"mobileapp/user/user_info/get_my_user_info"_s, Access::Session,
               [](ApiCall &call) -> ApiReply {
                   // The id comes from the query and may be another user's, which is why the reply
                   // is masked further down.
                   const qint64 userId = call.queryInteger(u"user_id"_s);
                   std::optional<QJsonObject> profile = storeOf(call.context()).profile(userId);
                   if (!profile)
                       throw ApiError::notFound(u"用户不存在"_s);
                   // A key that is missing or null comes out as an empty string, because
                   // toString() yields one and absolute() leaves it alone.
                   for (const QString &key : {u"avatar_url"_s, u"watermark_url"_s, u"background_img_url"_s})
                       profile->insert(key, absolute(call.context(), profile->value(key).toString()));
                   // Anyone signed in may see a profile (a buyer's download needs the seller's watermark);
                   // only its owner sees the contact details in full.
                   if (userId != call.userId()) {
                       profile->insert(u"phone"_s, maskedPhone(profile->value(u"phone"_s).toString()));
                       profile->insert(u"email"_s, maskedEmail(profile->value(u"email"_s).toString()));
                   }
                   return *profile;
               });

    router.raw(
        "GET", mediaPrefix,
        [](const HttpRequest &request, SandboxContext &context) {
            // The name has to be a single path component that doesn't start with a dot: "a.png"
            // matches, while "..", "x/a.png" and an empty name don't. The match is tested before
            // open(), so a refused name is never looked up on disk.
            static const QRegularExpression safeName(u"^[A-Za-z0-9_-][A-Za-z0-9._-]*$"_s);
            const QString name = request.path.mid(mediaPrefix.size());
            QFile file(mediaDir(context) + u'/' + name);
            if (!safeName.match(name).hasMatch() || !file.open(QIODevice::ReadOnly))
                return jsonResponse({{u"message"_s, u"文件不存在"_s}}, 404);
            HttpResponse response;
            response.contentType = name.endsWith(u".png"_s) ? "image/png" : "application/octet-stream";
            response.body = file.readAll();
            return response;
        },
        Router::defaultBodyLimit, true);
}

void AccountModule::registerReleases(Router &router) {
    router.get(
        u"mobileapp/settings/version/get_latest_version"_s, Access::Public, [](ApiCall &call) -> ApiReply {
            const QString platform = call.query(u"platform"_s);
            call.optionalQueryInteger(u"user_id"_s);
            const std::optional<AccountStore::Release> release = storeOf(call.context()).release(platform);
            // Having no release for the platform is a success without data, not an error.
            if (!release) {
                ApiReply reply;
                reply.message = u"已是最新版本"_s;
                return reply;
            }
            // serveDownload() compares the requested name with one built by the same function, so
            // both must use the release's own version. The platform is percent-encoded below
            // because it becomes a path segment and may hold characters such as a space.
            const QString fileName = AccountPublisher::installerFileName(platform, release->version);
            return QJsonObject{
                {u"version"_s, release->version},
                {u"download_url"_s,
                 absolute(call.context(), downloadPrefix +
                                              QString::fromUtf8(QUrl::toPercentEncoding(platform)) + u'/' +
                                              fileName)},
                {u"update_content"_s, release->updateContent},
                {u"is_forced"_s, release->isForced},
            };
        });

    router.raw(
        "GET", downloadPrefix,
        [this](const HttpRequest &request, SandboxContext &context) {
            return serveDownload(request, context);
        },
        Router::defaultBodyLimit, true);
}

HttpResponse AccountModule::serveDownload(const HttpRequest &request, SandboxContext &context) const {
    // What follows the prefix must be exactly platform and file name: "linux/setup" splits into
    // two parts and is looked up, while "linux" or "linux/a/b" has no release and ends in 404.
    const QStringList parts = request.path.mid(downloadPrefix.size()).split(u'/');
    const std::optional<AccountStore::Release> release =
        parts.size() == 2 ? storeOf(context).release(parts[0]) : std::nullopt;
    // The publisher is still null until start() has run, so an earlier request gets 404 too.
    if (!release || !m_publisher)
        return jsonResponse({{u"message"_s, u"文件不存在"_s}}, 404);
    const QString fileName = AccountPublisher::installerFileName(release->platform, release->version);
    // The file and its signature are fetched in separate requests and the bytes are produced for
    // each, so installer() has to return the same bytes for the same platform and version.
    const QByteArray installer = AccountPublisher::installer(release->platform, release->version);

    HttpResponse response;
    response.contentType = "application/octet-stream";
    if (parts[1] == fileName + u".sig"_s) {
        // Signs the untouched installer whatever the variant is. A "tampered" release thus pairs a
        // good signature with altered bytes, and a "missing" one offers a signature whose
        // installer answers 404.
        response.body = m_publisher->sign(installer);
    } else if (parts[1] == fileName && release->variant != u"missing") {
        response.body = release->variant == u"tampered" ? AccountPublisher::tampered(installer) : installer;
    } else {
        return jsonResponse({{u"message"_s, u"文件不存在"_s}}, 404);
    }
    response.headers.append({"Content-Disposition", "attachment; filename=\"" + fileName.toUtf8() + '"'});
    return response;
}

void AccountModule::registerHelpers(Router &router) {
    router.raw("GET", u"/sandbox/sms"_s, [](const HttpRequest &request, SandboxContext &context) {
        // Full decoding turns "%2B" into a plus sign, so the phone is compared in the form it was
        // typed.
        const QString phone = request.query().queryItemValue(u"phone"_s, QUrl::FullyDecoded);
        const std::optional<QString> code = storeOf(context).lastCode(phone);
        if (!code)
            return jsonResponse({{u"message"_s, u"没有发给该号码的验证码"_s}}, 404);
        return jsonResponse({{u"phone"_s, phone}, {u"code"_s, *code}});
    });

    router.raw("POST", u"/sandbox/sms/expire"_s, [](const HttpRequest &request, SandboxContext &context) {
        const QString phone = JsonReader::parse(request.body).string(u"phone"_s);
        // The reply is the same whether or not the phone had any codes.
        storeOf(context).expireCodes(phone);
        return jsonResponse({{u"phone"_s, phone}, {u"expired"_s, true}});
    });

    router.raw("GET", u"/sandbox/account/devices"_s, [](const HttpRequest &request, SandboxContext &context) {
        bool ok = false;
        const qint64 userId = request.query().queryItemValue(u"user_id"_s).toLongLong(&ok);
        // A missing or malformed id leaves ok false; without the test it would pass as user 0.
        if (!ok)
            throw ApiError::badRequest(u"user_id"_s);
        // Every entry is the stored body as one JSON string, not a nested object, so a test has to
        // parse it again.
        QJsonArray devices;
        for (const QByteArray &body : storeOf(context).devices(userId))
            devices.append(QString::fromUtf8(body));
        return jsonResponse({{u"devices"_s, devices}});
    });

    // {"platform", "version", "is_forced", "update_content", "variant": "valid"|"tampered"|"missing"}
    // or {"platform", "remove": true}.
    router.raw("POST", u"/sandbox/account/release"_s,
               [](const HttpRequest &request, SandboxContext &context) {
                   const JsonReader body = JsonReader::parse(request.body);
                   AccountStore store = storeOf(context);
                   AccountStore::Release release;
                   release.platform = body.string(u"platform"_s);
                   // Handled before the other members are read, so a removal needs nothing but the
                   // platform.
                   if (body.optionalBoolean(u"remove"_s).value_or(false)) {
                       store.removeRelease(release.platform);
                       return jsonResponse({{u"platform"_s, release.platform}, {u"removed"_s, true}});
                   }
                   // Only platform and version have no default. A body with just those two gives
                   // an optional update with empty notes and an intact installer.
                   release.version = body.string(u"version"_s);
                   release.isForced = body.optionalBoolean(u"is_forced"_s).value_or(false);
                   release.updateContent = body.optionalString(u"update_content"_s).value_or(u""_s);
                   release.variant = body.optionalString(u"variant"_s).value_or(u"valid"_s);
                   // Checked before the release is stored, because serveDownload() would treat an
                   // unknown variant like "valid".
                   if (release.variant != u"valid" && release.variant != u"tampered" &&
                       release.variant != u"missing")
                       throw ApiError::badRequest(u"variant"_s);
                   store.setRelease(release);
                   return jsonResponse({{u"platform"_s, release.platform}, {u"version"_s, release.version}});
               });
}

void AccountModule::seedDemo(SandboxContext &context) {
    AccountStore store = storeOf(context);
    // Pictures go to the same folder the media route reads from.
    AccountDemo::seed(store, mediaDir(context));
}

// Opens the publisher first and gives up before touching the database if that fails. The UPDATE
// then moves stored avatar addresses to the current port, as absolute() leaves full addresses
// alone and an old port would stick. It keeps the text after the slash that begins
// "/sandbox-media/" and puts the base, which ends in a slash, before it: with port 40000 stored
// and 38443 in use, ":40000/sandbox-media/account/a.png" becomes
// ":38443/sandbox-media/account/a.png". Addresses without that part stay as they are.
bool AccountModule::start(SandboxContext &context) {
    m_publisher = std::make_unique<AccountPublisher>(context.dataDir());
    QString error;
    if (!m_publisher->open(&error)) {
        QTextStream(stderr) << "account: " << error << Qt::endl;
        return false;
    }
    // Media addresses follow the port this run listens on.
    runSql(context.db(),
           u"UPDATE users SET avatar_url = ? || substr(avatar_url, instr(avatar_url, '/sandbox-media/') + 1)"
           " WHERE instr(avatar_url, '/sandbox-media/') > 0"_s,
           {context.baseUrl()});
    const QString demo = AccountDemo::describe(storeOf(context));
    if (!demo.isEmpty())
        printLine(demo);
    return true;
}

QVariantMap AccountModule::clientSettings(const SandboxContext &context) const {
    Q_UNUSED(context);
    // Without a publisher there is no key file to name, so the setting is left out rather than
    // written empty.
    if (!m_publisher)
        return {};
    return {{u"installer/publisherKeyFile"_s, m_publisher->publicKeyPath()}};
}

QJsonObject AccountModule::dumpState(SandboxContext &context) const {
    AccountStore store = storeOf(context);
    // Only releases are reported, and without their update notes; codes and devices have helper
    // routes of their own.
    QJsonArray releases;
    for (const AccountStore::Release &release : store.releases())
        releases.append(QJsonObject{{u"platform"_s, release.platform},
                                    {u"version"_s, release.version},
                                    {u"isForced"_s, release.isForced},
                                    {u"variant"_s, release.variant}});
    return {{u"releases"_s, releases}};
}
