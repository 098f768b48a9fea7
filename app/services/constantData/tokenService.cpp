/*
 * Keeps the session token in memory for synchronous readers and, paired with an expiry text, in
 * storage for the next run. getData() loads the pair and ends the session when either half is
 * missing or the expiry has passed; setData() replaces the token, and clearData() drops it from
 * both places. Each clear also advances a generation counter, which is how replies to requests of
 * an ended session can be recognised.
 */
#include "services/constantData/tokenService.h"

#include "services/storage/storage.h"
#include "utils/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
std::optional<QString> &tokenInMemory() {
    static std::optional<QString> token;
    return token;
}

// Lives in memory only and starts at 0 in each run, so a value has meaning only within the run
// that read it.
quint64 &generation() {
    static quint64 value = 0;
    return value;
}

const QString tokenKey = u"MyToken"_s;
const QString expiryKey = u"TokenExpiry"_s;

std::optional<QString> readText(const QString &key) {
    const std::optional<QJsonValue> value = Storage::instance().getData(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}
} // namespace

QString TokenService::formatExpiry(const QDateTime &localTime) {
    // "zzz" yields three digits and the fixed "000" pads them to six, so 123 ms becomes ".123000".
    return localTime.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"000"_s;
}

QDateTime TokenService::parseIsoDateTime(const QString &text) {
    // Date, optionally followed by 'T' or a space and a time with optional seconds and fraction,
    // and an optional zone: "Z" or an offset of hours with optional minutes.
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?)"
        uR"((?:(Z)|([+-])(\d{2})(?::?(\d{2}))?)?$)"_s);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const bool hasTime = match.hasCaptured(4);
    const int hour = hasTime ? match.captured(4).toInt() : 0;
    const int minute = hasTime ? match.captured(5).toInt() : 0;
    const int second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
    // The fraction is cut or right-padded to three digits before conversion: "5" means 500 ms, and
    // "123456" means 123 ms.
    const int millisecond =
        match.hasCaptured(7) ? match.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    // The pattern checks digits only, so impossible values such as 2025-02-30 or 24:00 are turned
    // away here.
    if (!date.isValid() || !QTime::isValid(hour, minute, second, millisecond))
        return {};
    const QTime time(hour, minute, second, millisecond);
    if (match.hasCaptured(8))
        return QDateTime(date, time, QTimeZone::utc());
    if (match.hasCaptured(9)) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.hasCaptured(11) ? match.captured(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return {};
        // The sign covers hours and minutes together: "-05:30" gives -(5 * 3600 + 30 * 60) =
        // -19800 seconds.
        const int sign = match.captured(9) == u"-"_s ? -1 : 1;
        return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
    }
    return QDateTime(date, time);
}

bool TokenService::isValid(const std::optional<QString> &expiryText) {
    if (!expiryText)
        return false;
    const QDateTime expiry = parseIsoDateTime(*expiryText);
    return expiry.isValid() && expiry.toMSecsSinceEpoch() > Clock::instance().nowMs();
}

std::optional<QString> TokenService::currentToken() {
    return tokenInMemory();
}

QCoro::Task<QString> TokenService::getData() {
    const std::optional<QString> token = readText(tokenKey);
    const std::optional<QString> expiry = readText(expiryKey);
    if (token && isValid(expiry)) {
        tokenInMemory() = token;
        co_return *token;
    }
    tokenInMemory().reset();
    // This also advances the generation, so finding an expired or incomplete pair shuts out late
    // replies just as a sign-out does.
    co_await clearData();
    co_return QString();
}

QCoro::Task<void> TokenService::setData(std::optional<QString> token) {
    tokenInMemory() = token;
    if (!token || token->isEmpty())
        co_return;
    const QDateTime expiry = Clock::instance().now().addSecs(lifetimeSeconds);
    // The expiry is written only after the token was stored; otherwise a failed token write would
    // leave an older token with a fresh expiry.
    if (co_await Storage::instance().setData(tokenKey, *token))
        co_await Storage::instance().setData(expiryKey, formatExpiry(expiry));
}

quint64 TokenService::sessionGeneration() {
    return generation();
}

void TokenService::endSessionGeneration() {
    ++generation();
}

QCoro::Task<void> TokenService::clearData() {
    // Done before the first await, so a reply that arrives while the removals are pending already
    // sees a newer generation.
    endSessionGeneration();
    tokenInMemory().reset();
    // getData() needs both entries, so if only this removal takes effect, the expiry left behind
    // does not count as a session.
    co_await Storage::instance().remove(tokenKey);
    co_await Storage::instance().remove(expiryKey);
}

QCoro::Task<bool> TokenService::isUserLoggedIn() {
    // Called for its effect on memory: afterwards the token there is either the valid stored one
    // or absent.
    co_await getData();
    const std::optional<QString> token = tokenInMemory();
    co_return token && !token->isEmpty();
}
