#pragma once

#include "core/database.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class SandboxClock;

// The account side of the marketplace's users (the `users` table belongs to the users module):
// password hashes, profiles, the sign-in codes the sandbox "sends", registered devices and the
// latest client release per platform. Database errors throw ApiError (a clean 500), like every
// sandbox statement.
class AccountStore {
public:
    // Codes live 5 minutes, are single-use, die after 5 wrong tries, and one phone gets at most
    // one code a minute (the client counts the same minute down).
    static constexpr qint64 codeLifetimeMs = 5 * 60 * 1000;
    static constexpr qint64 resendIntervalMs = 60 * 1000;
    static constexpr int maxCodeAttempts = 5;

    static QList<Migration> migrations();

    struct CodeRequest {
        enum class Outcome { Sent, RateLimited, InvalidPhone } outcome = Outcome::InvalidPhone;
        QString code;             // when sent
        int secondsUntilNext = 0; // when rate-limited
    };
    enum class CodeCheck { Accepted, Wrong, Expired, Missing, TooManyAttempts };

    struct Release {
        QString platform;
        QString version;
        bool isForced = false;
        QString updateContent;
        // "valid" serves the signed installer, "tampered" a modified copy under the genuine
        // signature, "missing" answers 404 for the installer.
        QString variant = QStringLiteral("valid");
    };

    AccountStore(QSqlDatabase db, const SandboxClock &clock);

    static bool isValidPhone(const QString &phone);

    // Users: the id of the account with `phone`, created (role seller, default profile) when
    // `createMissing` and there is none.
    std::optional<qint64> userIdForPhone(const QString &phone, bool createMissing);
    void setPassword(qint64 userId, const QString &password);
    bool hasPassword(qint64 userId) const;
    std::optional<qint64> checkPassword(const QString &phone, const QString &password) const;

    // Profiles: every member of the profile record, "name", "phone" and "avatar_url" coming from
    // the users table. Relative media paths are left for the caller to resolve. Absent for an
    // unknown user.
    std::optional<QJsonObject> profile(qint64 userId) const;
    void updateProfile(qint64 userId, const QJsonObject &members);

    // Sign-in codes.
    CodeRequest requestCode(const QString &phone);
    CodeCheck checkCode(const QString &phone, const QString &code);
    std::optional<QString> lastCode(const QString &phone) const;
    // Moves the codes of `phone` past their expiry and out of the resend interval.
    void expireCodes(const QString &phone);

    // Devices: the registration bodies exactly as received.
    void recordDevice(qint64 userId, const QByteArray &rawBody);
    QList<QByteArray> devices(qint64 userId) const;

    // Releases.
    void setRelease(const Release &release);
    void removeRelease(const QString &platform);
    std::optional<Release> release(const QString &platform) const;
    QList<Release> releases() const;

    static QJsonObject defaultProfile(qint64 createtime);

private:
    QSqlDatabase m_db;
    const SandboxClock &m_clock;
};
