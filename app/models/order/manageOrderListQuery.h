#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The parameters of one request of the order list.
struct ManageOrderListQuery {
    int page = 1;
    int pageSize = 30;
    qint64 userId = 0;
    QString keywords; // the search text; cleaned for the backend by the service that sends it
    QList<int> statusCodes;
    QString sortField = QStringLiteral("updatetime");
    QString sortType = QStringLiteral("desc");
    std::optional<bool> isCleared; // sent only when set
    std::optional<bool> isClearing;

    // The GET query: "page", "pageSize", "user_id", "keywords", "status" (a list, one key per
    // code), "sort_field", "sort_type", and "is_cleared"/"is_clearing" only when set.
    QVariantMap toQuery() const;
    bool operator==(const ManageOrderListQuery &) const = default;
};
