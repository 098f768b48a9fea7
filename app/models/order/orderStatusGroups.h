#pragma once

#include <QList>
#include <QString>

#include <optional>

// The order status groups the navigation offers. The client never interprets a single status
// code; it passes a group to the backend.
namespace OrderStatusGroups {
inline const QString inProgress = QStringLiteral("0");
inline const QString completed = QStringLiteral("1");
inline const QString ended = QStringLiteral("2,10,11,12,110,111,112");

// The route's "status" value as codes: split at ",", each piece a decimal integer; pieces that
// are no integer are dropped. Without a value the list is [1].
QList<int> parse(const std::optional<QString> &statusQueryValue);
} // namespace OrderStatusGroups
