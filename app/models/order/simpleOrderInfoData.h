/*
 * Declares the record of one order and the buyer and seller phase records it holds by value. Each
 * type has the same conversions: fromJson starts from a complete object, read fills the record
 * from a reader that is already open, and toJson writes it back. Copying an order copies both
 * phase records, so a change to one copy does not show in the other.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A declaration is enough here, since read takes the reader by reference.
class JsonReader;

// Where the order stands for the buyer.
struct BuyerPhaseInfo {
    QString buyerAction;
    QString buyerGuide;
    int buyerPhaseSort = 0;
    QString buyerRoute;

    // `error` may be left out by callers that do not need the reason for an empty result.
    static std::optional<BuyerPhaseInfo> fromJson(const QJsonObject &json, QString *error = nullptr);
    static BuyerPhaseInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const BuyerPhaseInfo &) const = default;
};

// Where the order stands for the seller.
struct SellerPhaseInfo {
    QString sellerAction;
    QString sellerGuide;
    int sellerPhaseSort = 0;
    QString sellerRoute;

    static std::optional<SellerPhaseInfo> fromJson(const QJsonObject &json, QString *error = nullptr);
    static SellerPhaseInfo read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const SellerPhaseInfo &) const = default;
};

// An order with both sides' phase information. Money amounts stay text as the backend sends them.
struct SimpleOrderInfoData {
    qint64 beginTime = 0;
    qint64 buyerId = 0;
    BuyerPhaseInfo buyerPhaseInfo;
    qint64 endTime = 0;
    qint64 goodsId = 0;
    QString coverUrl;
    int goodsTypeId = 0;
    int goodsTypePid = 0;
    qint64 locationId = 0;
    QString locationName;
    int numBuyer = 0;
    qint64 sellerId = 0;
    SellerPhaseInfo sellerPhaseInfo;
    // As text, amounts compare by their characters: "10.0" and "10.00" make two orders unequal.
    QString totalPrice;
    QString refund;
    QString basePrice;
    QString addExpensePeople;
    QString addExpenseTrans;
    QString addExpenseService;
    QString addExpenseAssistant;
    QString discount;
    QString typeName;
    QString goodsTitle;
    QString theme;
    QString locationAddress;
    QString locationCity;
    qint64 waittingRequireId = 0;
    QString storeChoice;
    int status = 0;
    qint64 cancelAskerId = 0;
    QString buyerName;
    QString sellerName;
    QString buyerAvatarUrl;
    QString sellerAvatarUrl;
    QString tximGroupId;
    // Empty when the reply had no value, which differs from 0 both in operator== and in toJson.
    std::optional<int> isPublicOpen;

    static std::optional<SimpleOrderInfoData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static SimpleOrderInfoData read(JsonReader &reader);
    QJsonObject toJson() const;
    // Compares member by member, including both phase records.
    bool operator==(const SimpleOrderInfoData &) const = default;
};
