/*
 * Builds the query map for one page of posts from the struct's settings and the given user id.
 */
#include "services/content/contentListQuery.h"

#include "services/secure/sqlSecureServe.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

QVariantMap ContentListQuery::toQuery(qint64 myUid) const {
    // Copied into a QVariantList so that several codes, such as {0, 2}, stay separate values under
    // "status".
    QVariantList statusCodes;
    for (int code : status)
        statusCodes.append(code);
    return {{u"page"_s, page},          {u"pageSize"_s, pageSize},
            {u"my_uid"_s, myUid},       {u"target_type"_s, 1},
            {u"only_my_post"_s, 1},     {u"content_type"_s, QVariantList{2}},
            {u"status"_s, statusCodes}, {u"sort_field"_s, sortField},
            {u"sort_type"_s, sortType}, {u"keywords"_s, SqlSecureServe::preprocessKeywords(keywords)}};
}
