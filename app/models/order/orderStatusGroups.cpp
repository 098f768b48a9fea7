/*
 * Turns the route's status text into codes: "2, x,10" gives [2, 10].
 */
#include "models/order/orderStatusGroups.h"

QList<int> OrderStatusGroups::parse(const std::optional<QString> &statusQueryValue) {
    // A present value without a valid integer gives an empty list, not [1].
    if (!statusQueryValue)
        return {1};
    QList<int> codes;
    for (QStringView piece : QStringView(*statusQueryValue).split(u',')) {
        bool ok = false;
        const int code = piece.trimmed().toInt(&ok, 10);
        if (ok)
            codes.append(code);
    }
    return codes;
}
