#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

// The session token and its 14-day expiry, stored under "MyToken" and "TokenExpiry". The token in
// use is also held in memory (currentToken) for the request headers.
class TokenService {
public:
    // The stored token when its expiry lies ahead; otherwise clears the stored session and
    // answers the empty text.
    static QCoro::Task<QString> getData();
    // Keeps `token` in memory; a non-empty token is also stored with an expiry 14 days from now.
    static QCoro::Task<void> setData(std::optional<QString> token);
    // Ends the session: also moves the session generation on (see below) before anything else.
    static QCoro::Task<void> clearData();
    static QCoro::Task<bool> isUserLoggedIn();

    // True exactly when `expiryText` is an ISO-8601 date-time strictly after now. A text without
    // a zone designator is local time.
    static bool isValid(const std::optional<QString> &expiryText);
    // The token last loaded, saved or cleared; nullopt after a clear.
    static std::optional<QString> currentToken();

    // Counts ended sessions. A request remembers the generation it went out under; its reply may
    // renew the token only while that generation is still current, so sign-out wins every race
    // with a reply in flight.
    static quint64 sessionGeneration();
    static void endSessionGeneration();

    // The stored form of an expiry: local time, no zone, six fraction digits
    // ("2025-03-01T14:05:09.123000").
    static QString formatExpiry(const QDateTime &localTime);
    // Parses an ISO-8601 date-time; invalid QDateTime when the text is not one.
    static QDateTime parseIsoDateTime(const QString &text);

    static constexpr qint64 lifetimeSeconds = 1'209'600;
};
