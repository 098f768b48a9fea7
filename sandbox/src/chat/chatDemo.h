#pragma once

#include <QJsonObject>
#include <QString>

class ChatStore;

// The chat side of `--seed demo`, written through the store like any traffic (docs/sandbox.md,
// "Demo conversations"): the demo seller's friends with Chinese, Latin and digit-leading names; a
// one-to-one chat with the demo buyer holding every custom kind, a picture, a file, a place, a
// revoked message and reactions; an order group with the group kinds and a poll; an order group
// with 2,000 messages; a group with two pending join requests; the customer-service chat.
// Everything seeded counts as read, so the demo accounts start without unread messages.
class ChatDemo {
public:
    ChatDemo(ChatStore &store, QString baseUrl)
        : m_store(store)
        , m_baseUrl(std::move(baseUrl)) {}

    // Call once per data folder, inside one transaction.
    void seed();

    // The order groups the demo fills (demo orders of the demo seller and buyer, goods type 1).
    static inline const QString richOrderGroup = QStringLiteral("@MLRD#1003");
    static inline const QString longOrderGroup = QStringLiteral("@MLRD#1001");
    static inline const QString requestsGroup = QStringLiteral("demo_clients");
    static constexpr int longHistoryCount = 2000;

private:
    void seedFriends();
    void seedOneToOne();
    void seedGroups();
    void seedCustomerService();
    // Each answers the message id. `to` is a user for one-to-one chats, else `groupId` is set.
    QString text(const QString &from, const QString &to, const QString &groupId, const QString &text);
    QString custom(const QString &from, const QString &to, const QString &groupId, const QJsonObject &data);
    QString customText(const QString &from, const QString &to, const QString &groupId, const QString &data,
                       const QString &extension = {});
    QString sendElem(const QString &from, const QString &to, const QString &groupId, const QJsonObject &elem);
    QString url(const QString &path) const { return m_baseUrl + path; }

    ChatStore &m_store;
    QString m_baseUrl;
    int m_sent = 0;
};
