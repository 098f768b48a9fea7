/*
 * Owns the `users` table: creates it, seeds one demo seller and one demo buyer, and dumps its rows
 * for inspection. The functions in Users read single rows for callers that hold just a database
 * handle. Lookups and the dump select the same five columns, which readUser turns into a
 * UserRecord.
 */
#include "usersModule.h"

#include "core/sandboxContext.h"
#include "demoUsers.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {
// Reads by position, so each SELECT passed here must list id, phone, name, role, avatar_url in
// this order. The query must already stand on a row.
UserRecord readUser(const QSqlQuery &query) {
    return UserRecord{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toString()};
}
} // namespace

QList<Migration> UsersModule::migrations() const {
    return {{u"CREATE TABLE users (id INTEGER PRIMARY KEY, phone TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
             " role TEXT NOT NULL CHECK (role IN ('seller', 'buyer')), avatar_url TEXT NOT NULL DEFAULT '',"
             " created_ms INTEGER NOT NULL)"_s}};
}

void UsersModule::registerRoutes(Router &router) {
    // A signed-in call with no other effect: lets clients and tests check a session.
    router.get(u"mobileapp/sandbox/session"_s, Access::Session, [](ApiCall &call) -> ApiReply {
        // The id comes from the session, and its user row may be absent; the reply then still
        // carries the id, with an empty name.
        const std::optional<UserRecord> user = Users::find(call.db(), call.userId());
        return QJsonObject{{u"user_id"_s, call.userId()}, {u"name"_s, user ? user->name : QString()}};
    });
}

void UsersModule::seedDemo(SandboxContext &context) {
    const qint64 now = context.clock().nowMs();
    // A conflict on either the id or the unique phone skips the insert, so seeding again leaves
    // existing rows, including changed names, as they are.
    const QString insert =
        u"INSERT INTO users (id, phone, name, role, avatar_url, created_ms) VALUES (?, ?, ?, ?, ?, ?)"
        " ON CONFLICT DO NOTHING"_s;
    runSql(context.db(), insert,
           {DemoUsers::sellerId, QString::fromUtf16(DemoUsers::sellerPhone),
            QString::fromUtf16(DemoUsers::sellerName), u"seller"_s, u""_s, now});
    runSql(context.db(), insert,
           {DemoUsers::buyerId, QString::fromUtf16(DemoUsers::buyerPhone),
            QString::fromUtf16(DemoUsers::buyerName), u"buyer"_s, u""_s, now});
}

QJsonObject UsersModule::dumpState(SandboxContext &context) const {
    QJsonArray users;
    // Ordering by id keeps dumps of the same data comparable. The creation time is left out.
    QSqlQuery query =
        runSql(context.db(), u"SELECT id, phone, name, role, avatar_url FROM users ORDER BY id"_s);
    while (query.next()) {
        const UserRecord user = readUser(query);
        users.append(QJsonObject{{u"id"_s, user.id},
                                 {u"phone"_s, user.phone},
                                 {u"name"_s, user.name},
                                 {u"role"_s, user.role},
                                 {u"avatarUrl"_s, user.avatarUrl}});
    }
    return {{u"users"_s, users}};
}

std::optional<UserRecord> Users::find(const QSqlDatabase &db, qint64 id) {
    QSqlQuery query = runSql(db, u"SELECT id, phone, name, role, avatar_url FROM users WHERE id = ?"_s, {id});
    if (!query.next())
        return std::nullopt;
    return readUser(query);
}

// Matches the stored text exactly, so the number must be in the stored form. The UNIQUE constraint
// on phone means there is at most one row to read.
std::optional<UserRecord> Users::findByPhone(const QSqlDatabase &db, const QString &phone) {
    QSqlQuery query =
        runSql(db, u"SELECT id, phone, name, role, avatar_url FROM users WHERE phone = ?"_s, {phone});
    if (!query.next())
        return std::nullopt;
    return readUser(query);
}
