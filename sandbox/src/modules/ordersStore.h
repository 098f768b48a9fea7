#pragma once

#include "core/database.h"
#include "ordersData.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SandboxContext;

// The orders' tables: orders, order_votes, order_attrs, order_refined_pics, seller_disk_access and
// original_pic_logs. Records come out in the backend's wire form, with media paths made absolute
// against the sandbox's address. Who may read or change an order is the module's rule; the store
// answers every question it is asked. Database errors throw ApiError (a clean 500), like every
// sandbox statement.
class OrdersStore {
public:
    // Paged lists: pages from 1 to maxPage of 1 to maxPageSize entries. The bound keeps the offset
    // (page - 1) × pageSize far from overflowing; no real list comes near it.
    static constexpr qint64 maxPage = 1'000'000;
    static constexpr qint64 maxPageSize = 100;

    static QList<Migration> migrations();
    // The sort fields of the order list and the SQL each one selects: only these expressions ever
    // reach the statement.
    static const QHash<QString, QString> &listSortColumns();
    static QString listTieBreaker();

    explicit OrdersStore(SandboxContext &context)
        : m_context(context) {}

    struct Parties {
        qint64 buyerId = 0;
        qint64 sellerId = 0;
    };
    std::optional<Parties> parties(qint64 orderId) const;

    // The orders where `userId` is buyer or seller. Every word must appear in the buyer, the
    // seller, the theme or the place; `orderBy` is a clause built from listSortColumns().
    struct ListQuery {
        qint64 userId = 0;
        QList<qint64> statuses; // empty: every status
        QStringList words;
        std::optional<bool> cleared;
        std::optional<bool> clearing;
        QString orderBy;
        qint64 page = 1;
        qint64 pageSize = 20;
    };
    QJsonArray list(const ListQuery &query) const;

    // The order's full record for its detail page.
    std::optional<QJsonObject> simpleInfo(qint64 orderId) const;

    struct Phases {
        qint64 buyerPhase = 0;
        qint64 sellerPhase = 0;
        int status = 0;
    };
    std::optional<Phases> phases(qint64 orderId) const;
    void setPhases(qint64 orderId, qint64 buyerPhase, qint64 sellerPhase);

    struct ServiceLimit {
        QString addServiceNum;
        QString addServicePrice;
        QString addServiceUnit;
        qint64 originalLimit = 0;
    };
    std::optional<ServiceLimit> serviceLimit(qint64 orderId) const;
    void setServiceLimit(qint64 orderId, const QString &addServiceNum, qint64 originalLimit);

    // An attribute never set reads as nullopt; setting nullopt removes it.
    std::optional<QString> attribute(qint64 orderId, qint64 attrId) const;
    void setAttribute(qint64 orderId, qint64 attrId, const std::optional<QString> &value);

    // The retouched pictures of an order, oldest first; `page` applies when `pageSize` is set.
    struct PictureQuery {
        std::optional<bool> enableDisplay; // absent: shown or not
        std::optional<bool> lifePhoto;
        qint64 page = 1;
        std::optional<qint64> pageSize;
    };
    QJsonArray refinedPictures(qint64 orderId, const PictureQuery &query) const;

    // The seller's cloud-disk access token, created on first use.
    QString sellerDiskToken(qint64 sellerId);

    // One uploaded original, as the client reported it; order 0 belongs to no order.
    struct OriginalPicture {
        qint64 userId = 0;
        qint64 orderId = 0;
        QString url;
        QString compressedUrl;
        QString name;
        QString localPath;
        qint64 size = 0;
        qint64 width = 0;
        qint64 height = 0;
        qint64 uploadPlatform = 0;
        qint64 count = 0;
        qint64 isPicked = 0;
        qint64 isBought = 0;
    };
    qint64 addOriginal(const OriginalPicture &picture);

    // `count` generated orders with ids after every existing one (at least 100001), in one
    // transaction; `templateOrder` gives the parties, status, phase and goods type.
    struct GeneratedRange {
        qint64 firstId = 0;
        qint64 lastId = 0;
    };
    GeneratedRange generate(qint64 count, const OrdersData::GeneratedOrder &templateOrder);

    void seedDemo();
    QJsonObject dump() const;

private:
    SandboxContext &m_context;
};
