#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

class JsonReader;

// The refund vote of an order.
struct VoteInfo {
    qint64 id = 0;
    QString refund;
    int supportBuyerCount = 0;
    int totalVoteCount = 0;
    qint64 updatetime = 0;

    // `error` receives the first member that failed, for the caller's log line.
    static std::optional<VoteInfo> fromJson(const QJsonObject &json, QString *error = nullptr);
    static VoteInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const VoteInfo &) const = default;
};

// One row of the order list. Times are seconds since the epoch.
struct ManageOrderData {
    qint64 beginTime = 0;
    QString buyerAvatarUrl;
    qint64 buyerId = 0;
    QString buyerName;
    QString buyerPhaseGuide;
    int buyerPhaseSort = 0;
    QString commentContent;
    QString coverUrl;
    qint64 endTime = 0;
    qint64 goodsId = 0;
    QString goodsTitle;
    int goodsTypeId = 0; // 1: a photo-shoot order with pictures; others have no picture workspace
    int goodsTypePid = 0;
    QString typeName;
    qint64 id = 0;
    QString locationName;
    QString sellerAvatarUrl;
    qint64 sellerId = 0;
    QString sellerName;
    QString sellerPhaseGuide;
    int sellerPhaseSort = 0;
    QString theme;
    double totalPrice = 0; // arrives as text; 0 when it is no number
    QString tximGroupId;
    qint64 cancelAskerId = 0;
    int status = 0;
    double refund = 0; // as totalPrice
    std::optional<VoteInfo> voteInfo;
    bool isClearing = false;
    qint64 timeAfterClose = 0;
    qint64 updatetime = 0;

    static constexpr int photoShootGoodsType = 1;

    static std::optional<ManageOrderData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static ManageOrderData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ManageOrderData &) const = default;

    bool hasPictureWorkspace() const { return goodsTypeId == photoShootGoodsType; }
    bool isBuyer(qint64 userId) const { return userId == buyerId; }
    // The other side of the order as the signed-in user sees it: the seller for the buyer,
    // the buyer for everybody else.
    const QString &counterpartName(qint64 userId) const { return isBuyer(userId) ? sellerName : buyerName; }
    const QString &counterpartAvatarUrl(qint64 userId) const {
        return isBuyer(userId) ? sellerAvatarUrl : buyerAvatarUrl;
    }
};
