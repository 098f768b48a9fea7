/*
 * Keeps the database side of accounts: password hashes, profiles, sign-in codes, device records
 * and one release per platform. Signing in by code takes requestCode() and then checkCode(), which
 * reports only an outcome; the user id comes from userIdForPhone(), which can also create the
 * account. Signing in by password takes checkPassword() alone, against the hash saved by
 * setPassword(). A profile is split between columns of the users table and a JSON text laid over
 * defaults. Expiry and resend waits are measured in milliseconds on the clock passed to the
 * constructor.
 */
#include "accountStore.h"

#include "accountPassword.h"
#include "core/apiError.h"
#include "core/sandboxClock.h"
#include "passwordThrottle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace {

QString randomCode() {
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw ApiError::internal(u"no random bytes for a sign-in code"_s);
    const quint32 value =
        (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
    // The remainder is padded to six digits, so 1000042 becomes "000042". Codes are stored and
    // compared as text, which makes the leading zeros significant.
    return u"%1"_s.arg(value % 1'000'000, 6, 10, QLatin1Char('0'));
}

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Reads columns by position, so the SELECT lists in release() and releases() must keep this order:
// platform, version, is_forced, update_content, variant.
AccountStore::Release releaseFrom(const QSqlQuery &query) {
    AccountStore::Release release;
    release.platform = query.value(0).toString();
    release.version = query.value(1).toString();
    release.isForced = query.value(2).toInt() != 0;
    release.updateContent = query.value(3).toString();
    release.variant = query.value(4).toString();
    return release;
}

} // namespace

// The primary keys on user_id and platform allow one row each, which the INSERT OR REPLACE
// statements below depend on. Codes and devices get a growing id instead, so ordering by id gives
// the order of arrival. The index on phone and id serves the lookups of a phone's newest code.
QList<Migration> AccountStore::migrations() {
    return {
        {
            u"CREATE TABLE account_credentials (user_id INTEGER PRIMARY KEY REFERENCES users(id),"
            " password_hash TEXT NOT NULL)"_s,
            u"CREATE TABLE account_profiles (user_id INTEGER PRIMARY KEY REFERENCES users(id),"
            " profile TEXT NOT NULL)"_s,
            u"CREATE TABLE account_codes (id INTEGER PRIMARY KEY AUTOINCREMENT, phone TEXT NOT NULL,"
            " code TEXT NOT NULL, issued_ms INTEGER NOT NULL, expires_ms INTEGER NOT NULL,"
            " attempts INTEGER NOT NULL DEFAULT 0, used INTEGER NOT NULL DEFAULT 0)"_s,
            u"CREATE INDEX account_codes_phone ON account_codes(phone, id)"_s,
            u"CREATE TABLE account_devices (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
            " body TEXT NOT NULL, registered_ms INTEGER NOT NULL)"_s,
            u"CREATE TABLE account_releases (platform TEXT PRIMARY KEY, version TEXT NOT NULL,"
            " is_forced INTEGER NOT NULL, update_content TEXT NOT NULL, variant TEXT NOT NULL)"_s,
        },
        PasswordThrottle::migration()};
}

AccountStore::AccountStore(QSqlDatabase db, const SandboxClock &clock)
    : m_db(std::move(db))
    , m_clock(clock) {}

// Accepts exactly eleven digits: a 1, then a digit from 3 to 9, then nine more. A number starting
// with 12 fails, as does one with a country prefix or spaces.
bool AccountStore::isValidPhone(const QString &phone) {
    static const QRegularExpression pattern(u"^1[3-9][0-9]{9}$"_s);
    return pattern.match(phone).hasMatch();
}

// Supplies a value for each listed member, so an account with nothing stored still gets a complete
// profile. profile() lays stored members over these, which means a changed default also shows up
// for existing accounts that never stored that member. createtime is in seconds, unlike the
// millisecond columns.
QJsonObject AccountStore::defaultProfile(qint64 createtime) {
    return {
        {u"accum_buy"_s, 0},
        {u"accum_sell"_s, 0},
        {u"watermark_url"_s, u""_s},
        {u"birthday"_s, 0},
        {u"chapters"_s, QJsonArray{}},
        {u"createtime"_s, createtime},
        {u"education"_s, u""_s},
        {u"email"_s, u""_s},
        {u"gender"_s, 0},
        {u"intro"_s, u""_s},
        {u"location"_s, u""_s},
        {u"num_contents"_s, 0},
        {u"num_fans"_s, 0},
        {u"num_follows"_s, 0},
        {u"num_received_comments"_s, 0},
        {u"num_received_favorites"_s, 0},
        {u"num_received_forwards"_s, 0},
        {u"num_received_likes"_s, 0},
        {u"num_unread_comments"_s, 0},
        {u"num_unread_favorites"_s, 0},
        {u"num_unread_fans"_s, 0},
        {u"num_unread_likes"_s, 0},
        {u"status"_s, 1},
        {u"work"_s, u""_s},
        {u"allow_recommend"_s, true},
        {u"identity_verification"_s, false},
        {u"notification_settings"_s, QJsonObject{{u"chat_notification"_s, true},
                                                 {u"comment_notification"_s, true},
                                                 {u"fans_notification"_s, true},
                                                 {u"favorites_notification"_s, true},
                                                 {u"likes_notification"_s, true},
                                                 {u"notification_settings_id"_s, 0}}},
        {u"style"_s, u""_s},
        {u"equipment_info"_s, u""_s},
        {u"equipment_value"_s, u""_s},
        {u"mbti"_s, u""_s},
        {u"is_jury"_s, false},
        {u"jury_type"_s, 0},
        {u"accum_phx_buy"_s, 0},
        {u"accum_model_buy"_s, 0},
        {u"accum_activity_buy"_s, 0},
        {u"recent_phx_judge"_s, u"0.0"_s},
        {u"recent_model_judge"_s, u"0.0"_s},
        {u"recent_activity_judge"_s, u"0.0"_s},
        {u"is_overdue"_s, false},
        {u"last_overdue_time"_s, 0},
        {u"cloud_space_quota"_s, 2147483648LL},
        {u"allow_model_archive"_s, false},
        {u"is_realname_verified"_s, false},
        {u"background_img_url"_s, u""_s},
        {u"true_birthday"_s, 0},
    };
}

std::optional<qint64> AccountStore::userIdForPhone(const QString &phone, bool createMissing) {
    QSqlQuery found = runSql(m_db, u"SELECT id FROM users WHERE phone = ?"_s, {phone});
    if (found.next())
        return found.value(0).toLongLong();
    // Reached only for an unknown phone. The format is checked just before creating, so a phone
    // already in the table is found whatever its form.
    if (!createMissing || !isValidPhone(phone))
        return std::nullopt;
    // New accounts start after the demo ids so the two never meet.
    QSqlQuery next = runSql(m_db, u"SELECT MAX(id) FROM users"_s);
    // MAX(id) is NULL on an empty table and reads as 0, so the first new id is 30001. If the
    // highest id is 30005, the next is 30006.
    const qint64 id = std::max<qint64>(next.next() ? next.value(0).toLongLong() : 0, 30000) + 1;
    // The starting name ends in the last four digits of the phone, so two accounts can share a
    // name.
    runSql(
        m_db,
        u"INSERT INTO users (id, phone, name, role, avatar_url, created_ms) VALUES (?, ?, ?, 'seller', '', ?)"_s,
        {id, phone, QString(u"用户"_s + phone.right(4)), m_clock.nowMs()});
    return id;
}

void AccountStore::setPassword(qint64 userId, const QString &password) {
    const QString hashed = AccountPassword::hash(password);
    // Stops before the write, so a failed hash leaves the previous password in place instead of
    // replacing it with an empty text that verify() would always refuse.
    if (hashed.isEmpty())
        throw ApiError::internal(u"cannot hash a password"_s);
    runSql(m_db, u"INSERT OR REPLACE INTO account_credentials (user_id, password_hash) VALUES (?, ?)"_s,
           {userId, hashed});
}

bool AccountStore::hasPassword(qint64 userId) const {
    return runSql(m_db, u"SELECT 1 FROM account_credentials WHERE user_id = ?"_s, {userId}).next();
}

std::optional<qint64> AccountStore::checkPassword(const QString &phone, const QString &password) const {
    QSqlQuery query = runSql(m_db,
                             u"SELECT users.id, account_credentials.password_hash FROM users"
                             " JOIN account_credentials ON account_credentials.user_id = users.id"
                             " WHERE users.phone = ?"_s,
                             {phone});
    // The inner join gives no row both for an unknown phone and for an account without a password,
    // so the two cases get the same answer after the same work.
    if (!query.next()) {
        AccountPassword::verifyNothing(password);
        return std::nullopt;
    }
    if (!AccountPassword::verify(password, query.value(1).toString()))
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<QJsonObject> AccountStore::profile(qint64 userId) const {
    QSqlQuery user = runSql(m_db,
                            u"SELECT users.phone, users.name, users.avatar_url, users.created_ms,"
                            " account_profiles.profile FROM users"
                            " LEFT JOIN account_profiles ON account_profiles.user_id = users.id"
                            " WHERE users.id = ?"_s,
                            {userId});
    // The left join still returns a user who has no profile row, so an empty result here means
    // that the user does not exist.
    if (!user.next())
        return std::nullopt;
    QJsonObject profile = defaultProfile(user.value(3).toLongLong() / 1000);
    // A missing profile row gives an empty text, which parses to an empty object and leaves the
    // defaults as they are.
    const QJsonObject stored = QJsonDocument::fromJson(user.value(4).toString().toUtf8()).object();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        profile.insert(it.key(), it.value());
    // These three are inserted last so that the users table wins over any member of the same name
    // in the stored JSON.
    profile.insert(u"phone"_s, user.value(0).toString());
    profile.insert(u"name"_s, user.value(1).toString());
    profile.insert(u"avatar_url"_s, user.value(2).toString());
    return profile;
}

// Merges the given members into the stored profile: those not mentioned keep their values, and
// unknown names are stored too. The name and avatar go to the users table, where profile() reads
// them, and a phone member is skipped without an error, so the number used for signing in cannot
// be changed this way.
void AccountStore::updateProfile(qint64 userId, const QJsonObject &members) {
    QSqlQuery existing = runSql(m_db, u"SELECT profile FROM account_profiles WHERE user_id = ?"_s, {userId});
    QJsonObject stored = existing.next()
                             ? QJsonDocument::fromJson(existing.value(0).toString().toUtf8()).object()
                             : QJsonObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (it.key() == u"name")
            runSql(m_db, u"UPDATE users SET name = ? WHERE id = ?"_s, {it.value().toString(), userId});
        else if (it.key() == u"avatar_url")
            runSql(m_db, u"UPDATE users SET avatar_url = ? WHERE id = ?"_s, {it.value().toString(), userId});
        else if (it.key() != u"phone")
            stored.insert(it.key(), it.value());
    }
    // Writes back the whole merged object, since REPLACE drops the old row. This also creates the
    // row for a user who had none.
    runSql(m_db, u"INSERT OR REPLACE INTO account_profiles (user_id, profile) VALUES (?, ?)"_s,
           {userId, compact(stored)});
}

AccountStore::CodeRequest AccountStore::requestCode(const QString &phone) {
    CodeRequest result;
    // An invalid phone gets the result as constructed, and no code is stored.
    if (!isValidPhone(phone))
        return result;
    const qint64 now = m_clock.nowMs();
    QSqlQuery last = runSql(
        m_db, u"SELECT issued_ms FROM account_codes WHERE phone = ? ORDER BY id DESC LIMIT 1"_s, {phone});
    if (last.next()) {
        // Time left until the next code is allowed, counted from the newest one, even if that has
        // been used. With an interval of 60000 ms and a code issued 20000 ms ago, 40000 ms remain.
        const qint64 wait = last.value(0).toLongLong() + resendIntervalMs - now;
        if (wait > 0) {
            result.outcome = CodeRequest::Outcome::RateLimited;
            // Rounds up to whole seconds: 1 ms gives 1 and 1001 ms gives 2, so a refused caller is
            // never told to wait 0 seconds.
            result.secondsUntilNext = int((wait + 999) / 1000);
            return result;
        }
    }
    // A new code retires the older ones: only the newest code a user received works.
    runSql(m_db, u"UPDATE account_codes SET used = 1 WHERE phone = ?"_s, {phone});
    result.code = randomCode();
    runSql(m_db, u"INSERT INTO account_codes (phone, code, issued_ms, expires_ms) VALUES (?, ?, ?, ?)"_s,
           {phone, result.code, now, now + codeLifetimeMs});
    result.outcome = CodeRequest::Outcome::Sent;
    return result;
}

// Looks only at the newest code of the phone and tests it in a fixed order: used, expired, out of
// attempts, then the text itself. Only a mismatch in that last test counts as an attempt.
AccountStore::CodeCheck AccountStore::checkCode(const QString &phone, const QString &code) {
    QSqlQuery query = runSql(m_db,
                             u"SELECT id, code, expires_ms, attempts, used FROM account_codes WHERE phone = ?"
                             " ORDER BY id DESC LIMIT 1"_s,
                             {phone});
    // An accepted code is marked as used, so presenting it again gives Missing, the same answer as
    // for a phone that never had a code.
    if (!query.next() || query.value(4).toInt() != 0)
        return CodeCheck::Missing;
    const qint64 id = query.value(0).toLongLong();
    const int attempts = query.value(3).toInt();
    // The expiry moment itself is already too late: a code with expires_ms 5000 works at 4999 and
    // not at 5000.
    if (query.value(2).toLongLong() <= m_clock.nowMs())
        return CodeCheck::Expired;
    // Once the limit is reached even the right code is refused, and only a newly requested code,
    // which starts at zero attempts, helps.
    if (attempts >= maxCodeAttempts)
        return CodeCheck::TooManyAttempts;
    if (query.value(1).toString() != code) {
        runSql(m_db, u"UPDATE account_codes SET attempts = attempts + 1 WHERE id = ?"_s, {id});
        // attempts still holds the count from before the update, hence the + 1. If the limit were
        // 5, the fifth wrong code would already report TooManyAttempts rather than Wrong.
        return attempts + 1 >= maxCodeAttempts ? CodeCheck::TooManyAttempts : CodeCheck::Wrong;
    }
    // Marked before reporting success, so that one code gives one sign-in.
    runSql(m_db, u"UPDATE account_codes SET used = 1 WHERE id = ?"_s, {id});
    return CodeCheck::Accepted;
}

// Returns the newest code whether or not it is used or expired, so a value here does not mean that
// checkCode() would accept it.
std::optional<QString> AccountStore::lastCode(const QString &phone) const {
    QSqlQuery query =
        runSql(m_db, u"SELECT code FROM account_codes WHERE phone = ? ORDER BY id DESC LIMIT 1"_s, {phone});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

void AccountStore::expireCodes(const QString &phone) {
    const qint64 now = m_clock.nowMs();
    // Both times move back together and stay one lifetime apart. The expiry lands 1 ms in the
    // past, so checkCode() reports an unused code as Expired, and the older issue time lets
    // requestCode() send again at once as long as the resend interval is not longer than the
    // lifetime.
    runSql(m_db, u"UPDATE account_codes SET expires_ms = ?, issued_ms = ? WHERE phone = ?"_s,
           {now - 1, now - codeLifetimeMs - 1, phone});
}

// Adds a row on each call, even when the same device registers again with an identical body. The
// bytes are kept as text, so they are expected to be UTF-8.
void AccountStore::recordDevice(qint64 userId, const QByteArray &rawBody) {
    runSql(m_db, u"INSERT INTO account_devices (user_id, body, registered_ms) VALUES (?, ?, ?)"_s,
           {userId, QString::fromUtf8(rawBody), m_clock.nowMs()});
}

// Returns the bodies oldest first, or an empty list for a user without any.
QList<QByteArray> AccountStore::devices(qint64 userId) const {
    QList<QByteArray> bodies;
    QSqlQuery query =
        runSql(m_db, u"SELECT body FROM account_devices WHERE user_id = ? ORDER BY id"_s, {userId});
    while (query.next())
        bodies.append(query.value(0).toString().toUtf8());
    return bodies;
}

// Replaces the platform's row as a whole, so the caller must fill every field; nothing is carried
// over from the earlier release.
void AccountStore::setRelease(const Release &release) {
    runSql(m_db,
           u"INSERT OR REPLACE INTO account_releases (platform, version, is_forced, update_content, variant)"
           " VALUES (?, ?, ?, ?, ?)"_s,
           {release.platform, release.version, release.isForced ? 1 : 0, release.updateContent,
            release.variant});
}

// Deleting a platform that has no release changes nothing. Afterwards release() returns no value
// for it.
void AccountStore::removeRelease(const QString &platform) {
    runSql(m_db, u"DELETE FROM account_releases WHERE platform = ?"_s, {platform});
}

std::optional<AccountStore::Release> AccountStore::release(const QString &platform) const {
    QSqlQuery query =
        runSql(m_db,
               u"SELECT platform, version, is_forced, update_content, variant FROM account_releases"
               " WHERE platform = ?"_s,
               {platform});
    if (!query.next())
        return std::nullopt;
    return releaseFrom(query);
}

// Sorted by platform name, so the order does not depend on when a release was set or replaced.
QList<AccountStore::Release> AccountStore::releases() const {
    QList<Release> list;
    QSqlQuery query = runSql(
        m_db,
        u"SELECT platform, version, is_forced, update_content, variant FROM account_releases ORDER BY platform"_s);
    while (query.next())
        list.append(releaseFrom(query));
    return list;
}
