#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class ChatState;

// Groups, their members and join requests, and the group of every order.
class ChatGroups {
public:
    explicit ChatGroups(ChatState &state)
        : m_state(state) {}

    // "@MLRD#<order id>": the group of an order.
    static bool isOrderGroup(const QString &groupId);
    // Creates the group of every order that has none yet: seller owner, buyer member.
    void syncOrderGroups();

    void createGroup(const QString &groupId, const QString &name, const QString &owner,
                     const QStringList &members);
    QJsonArray joinedGroups(const QString &userId) const;
    QJsonObject groupMembers(const QString &userId, const QString &groupId, int offset, int count) const;
    QJsonArray groupApplications(const QString &userId) const;
    void addGroupApplication(const QString &from, const QString &groupId, const QString &wording);
    // The owner (`userId`) accepts or refuses the pending request of `from` to `groupId`; accepting
    // makes `from` a member. The request stays listed with handle status 1 (accepted) or 2
    // (refused).
    void handleGroupApplication(const QString &userId, const QString &groupId, const QString &from,
                                bool accept);

private:
    ChatState &m_state;
};
