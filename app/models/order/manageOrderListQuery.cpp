/*
 * Builds the parameter map for an order-list request, leaving out the two clearing filters unless
 * the caller set them.
 */
#include "models/order/manageOrderListQuery.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

QVariantMap ManageOrderListQuery::toQuery() const {
    // With no codes the "status" entry is still present, holding an empty list.
    QVariantList status;
    for (int code : statusCodes)
        status.append(code);
    QVariantMap query{
        {u"page"_s, page},          {u"pageSize"_s, pageSize}, {u"user_id"_s, userId},
        {u"keywords"_s, keywords},  {u"status"_s, status},     {u"sort_field"_s, sortField},
        {u"sort_type"_s, sortType},
    };
    // Tests whether a value is set, not whether it is true; a set false is sent.
    if (isCleared)
        query.insert(u"is_cleared"_s, *isCleared);
    if (isClearing)
        query.insert(u"is_clearing"_s, *isClearing);
    return query;
}
