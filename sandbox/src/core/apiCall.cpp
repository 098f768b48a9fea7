/*
 * Gives handlers typed access to the query, the session user and the JSON body, and turns missing
 * or malformed input into ApiError exceptions. The integer getters share parseInteger() and differ
 * in how they treat an absent key.
 */
#include "apiCall.h"

using namespace Qt::StringLiterals;

namespace {
std::optional<qint64> parseInteger(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong() tolerates surrounding spaces, so the comparison with the trimmed text is what
    // refuses " 5".
    if (!ok || text.trimmed() != text)
        return std::nullopt;
    return value;
}
} // namespace

qint64 ApiCall::userId() const {
    if (!m_userId)
        throw ApiError::notSignedIn();
    return *m_userId;
}

QString ApiCall::query(const QString &key) const {
    const std::optional<QString> value = optionalQuery(key);
    if (!value)
        throw ApiError::badRequest(u"缺少参数 "_s + key);
    return *value;
}

std::optional<QString> ApiCall::optionalQuery(const QString &key) const {
    const QStringList values = m_request.queryValues(key);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

qint64 ApiCall::queryInteger(const QString &key) const {
    const std::optional<qint64> value = parseInteger(query(key));
    if (!value)
        throw ApiError::badRequest(u"参数 "_s + key + u" 应为整数"_s);
    return *value;
}

std::optional<qint64> ApiCall::optionalQueryInteger(const QString &key) const {
    // An absent key gives nullopt, but a present, malformed value still throws through
    // queryInteger().
    if (!optionalQuery(key))
        return std::nullopt;
    return queryInteger(key);
}

QList<qint64> ApiCall::queryIntegerList(const QString &key) const {
    // An absent key yields an empty list, while one bad value rejects the whole list.
    QList<qint64> list;
    for (const QString &text : m_request.queryValues(key)) {
        const std::optional<qint64> value = parseInteger(text);
        if (!value)
            throw ApiError::badRequest(u"参数 "_s + key + u" 应为整数"_s);
        list.append(*value);
    }
    return list;
}

const JsonReader &ApiCall::body() const {
    // If parsing throws, m_body stays empty and a later call parses again.
    if (!m_body)
        m_body = JsonReader::parse(m_request.body);
    return *m_body;
}

QString ApiCall::orderByFromQuery(const QHash<QString, QString> &columns, const QString &tieBreaker) const {
    const QString sortField = optionalQuery(u"sort_field"_s).value_or(u"updatetime"_s);
    const QString sortType = optionalQuery(u"sort_type"_s).value_or(u"desc"_s);
    if (!columns.contains(sortField))
        throw ApiError::badRequest(u"sort_field"_s);
    if (sortType != u"asc"_s && sortType != u"desc"_s)
        throw ApiError::badRequest(u"sort_type"_s);
    const QString direction = sortType == u"asc"_s ? u" ASC"_s : u" DESC"_s;
    // Both terms take the same direction, so switching sort_type also reverses the rows that share
    // a sort value.
    return u" ORDER BY "_s + columns.value(sortField) + direction + u", "_s + tieBreaker + direction;
}
