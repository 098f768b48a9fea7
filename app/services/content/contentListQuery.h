#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One request of the seller's own posts.
struct ContentListQuery {
    int page = 1;
    int pageSize = 30;
    QList<int> status{0};
    QString sortField = QStringLiteral("updatetime");
    QString sortType = QStringLiteral("desc");
    QString keywords; // the search text as typed; cleaned when the request is built

    // The GET query: "page", "pageSize", "my_uid", "target_type" 1, "only_my_post" 1,
    // "content_type" [2], "status" (one key per code), "sort_field", "sort_type", "keywords".
    QVariantMap toQuery(qint64 myUid) const;
    bool operator==(const ContentListQuery &) const = default;
};
