#pragma once

#include "models/order/orderPhaseData.h"
#include "models/order/refinedPicListData.h"
#include "models/order/simpleOrderInfoData.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Reads of one order for the picture workspace and the chat page, through the shared backend
// client. Stateless. Nothing is raised: a read that does not count returns nothing.
class GetOrderInfoServe {
public:
    static constexpr int reworkLimitAttribute = 16;

    // The order with both sides' phases. Any reply with a body counts (its code is not checked);
    // a body that does not decode is a malformed reply and returns nothing.
    static QCoro::Task<std::optional<SimpleOrderInfoData>> simple(qint64 orderId);

    // The seller's cloud-disk access token for this order, sent encrypted. Nothing without a
    // reply, with a null payload, or when it does not decrypt to an object with "access_token".
    static QCoro::Task<std::optional<QString>> getSellerBaiduDiskAccess(qint64 orderId);

    // The rework limit per retouched picture (attribute 16): a decimal integer, 0 when the value
    // is no number. Nothing when the reply does not count (no reply, non-zero code, empty value),
    // so the caller keeps the limit it had.
    static QCoro::Task<std::optional<int>> getReworkLimit(qint64 orderId);

    // Included and bought retouch places. Any reply with a body counts.
    static QCoro::Task<std::optional<ServiceLimitData>> getServiceLimit(qint64 orderId);

    // The current phases. Any reply with a body counts.
    static QCoro::Task<std::optional<OnlyOrderPhaseData>> getOnlyOrderPhase(qint64 orderId);

    // Retouched pictures shown to the public. Counts with code 0 and a non-empty list.
    static QCoro::Task<std::optional<QList<RefinedPicListData>>> getDisplayedRefinedPics(qint64 orderId);

    // The order's life photo (the first row of the life-photo list). Counts with code 0 and a
    // non-empty list.
    static QCoro::Task<std::optional<RefinedPicListData>> getLifePhoto(qint64 orderId);

    // A rework limit from the attribute's text: a decimal integer, else 0.
    static int parseReworkLimit(const QString &text);
};
