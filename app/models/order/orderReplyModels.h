#pragma once

#include "models/common/replyEnvelope.h"
#include "models/order/manageOrderData.h"
#include "models/order/orderPhaseData.h"
#include "models/order/refinedPicListData.h"
#include "models/order/simpleOrderInfoData.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// The typed replies of the order endpoints: the envelope with "data" decoded. A payload that does
// not decode makes the whole reply fail; `error` then names the member ("data[3].id"). toJson
// writes "exdata" as null.

struct ManageOrderListModel : ReplyModel<QList<ManageOrderData>> {
    static std::optional<ManageOrderListModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

struct SimpleOrderInfoModel : ReplyModel<SimpleOrderInfoData> {
    static std::optional<SimpleOrderInfoModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

struct OnlyOrderPhaseModel : ReplyModel<OnlyOrderPhaseData> {
    static std::optional<OnlyOrderPhaseModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

struct ServiceLimitModel : ReplyModel<ServiceLimitData> {
    static std::optional<ServiceLimitModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};

struct RefinedPicListModel : ReplyModel<QList<RefinedPicListData>> {
    static std::optional<RefinedPicListModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};
