/*
 * Reads fault settings from JSON, lists them as JSON and hands them out to matching requests.
 * fromJson checks and builds one fault, FaultTable keeps at most one per path, and take looks it
 * up by the exact path and uses up one of its counted requests.
 */
#include "faults.h"

using namespace Qt::StringLiterals;

std::optional<Fault> Fault::fromJson(const QJsonObject &object, QString *error) {
    Fault fault;
    // An absent key counts as success and leaves the field's default.
    const auto integer = [&](const QString &key, int low, int high, int &out) {
        if (!object.contains(key))
            return true;
        const QJsonValue value = object.value(key);
        // toInteger gives 0 for a fraction, so 1.5 fails the comparison with 0.0 and is refused
        // rather than rounded.
        if (!value.isDouble() || value.toDouble() != double(value.toInteger()) || value.toInteger() < low ||
            value.toInteger() > high) {
            *error = u"%1 must be an integer from %2 to %3"_s.arg(key).arg(low).arg(high);
            return false;
        }
        out = int(value.toInteger());
        return true;
    };
    const auto boolean = [&](const QString &key, bool &out) {
        if (!object.contains(key))
            return true;
        if (!object.value(key).isBool()) {
            *error = u"%1 must be a boolean"_s.arg(key);
            return false;
        }
        out = object.value(key).toBool();
        return true;
    };
    if (!integer(u"delayMs"_s, 0, 600'000, fault.delayMs) || !integer(u"status"_s, 0, 599, fault.status) ||
        !integer(u"times"_s, -1, 1'000'000, fault.remaining) || !boolean(u"truncate"_s, fault.truncate) ||
        !boolean(u"drop"_s, fault.drop) || !boolean(u"unannounced"_s, fault.unannounced))
        return std::nullopt;
    // The range check above lets 1 to 99 through because 0 must pass as "no override".
    if (fault.status != 0 && fault.status < 100) {
        *error = u"status must be a HTTP status"_s;
        return std::nullopt;
    }
    return fault;
}

QJsonObject Fault::toJson() const {
    return {{u"delayMs"_s, delayMs}, {u"status"_s, status},           {u"truncate"_s, truncate},
            {u"drop"_s, drop},       {u"unannounced"_s, unannounced}, {u"times"_s, remaining}};
}

std::optional<Fault> FaultTable::take(const QString &path) {
    auto it = m_faults.find(path);
    if (it == m_faults.end())
        return std::nullopt;
    // Copied before the countdown, since erase destroys the entry. With 2 left, the first call
    // stores 1 and the second erases the entry, yet both return the fault; -1 is not counted down.
    const Fault fault = *it;
    if (it->remaining > 0 && --it->remaining == 0)
        m_faults.erase(it);
    return fault;
}

QJsonObject FaultTable::toJson() const {
    QJsonObject object;
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it)
        object.insert(it.key(), it->toJson());
    return object;
}
