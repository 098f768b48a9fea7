#pragma once

#include "models/order/orderPhaseData.h"
#include "models/order/refinedPicListData.h"
#include "models/order/simpleOrderInfoData.h"
#include "services/upload/orderImageRecordServe.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What the picture workspace needs of the order backend. The running client hands the state
// AppWorkspaceOrders (the order services); tests hand it fakes. Every read answers nothing when it
// does not count, so the state keeps what it had.
class WorkspaceOrders {
public:
    virtual ~WorkspaceOrders() = default;

    virtual QCoro::Task<std::optional<QString>> sellerDiskToken(qint64 orderId) = 0;
    virtual QCoro::Task<std::optional<SimpleOrderInfoData>> orderInfo(qint64 orderId) = 0;
    virtual QCoro::Task<std::optional<int>> reworkLimit(qint64 orderId) = 0;
    virtual QCoro::Task<std::optional<ServiceLimitData>> serviceLimit(qint64 orderId) = 0;
    virtual QCoro::Task<std::optional<OnlyOrderPhaseData>> phases(qint64 orderId) = 0;
    virtual QCoro::Task<std::optional<QList<RefinedPicListData>>> displayedRefinedPics(qint64 orderId) = 0;
    virtual QCoro::Task<std::optional<RefinedPicListData>> lifePhoto(qint64 orderId) = 0;
    // Both sides to `phase`; false (after the service's own toast) when the backend refused.
    virtual QCoro::Task<bool> updatePhases(qint64 orderId, int phase) = 0;
    // The backend record of an original uploaded into the order (`pic.size` in KiB): the new
    // record's id, 0 when it was not created.
    virtual QCoro::Task<qint64> createOneOriginalPicLog(qint64 orderId,
                                                        OrderImageRecordServe::OriginalPic pic) = 0;
};
