#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class ChatState;

// Friends and friend requests.
class ChatFriends {
public:
    explicit ChatFriends(ChatState &state)
        : m_state(state) {}

    QJsonArray friends(const QString &userId) const;
    QJsonObject friendApplications(const QString &userId) const;
    void addFriend(const QString &userId, const QString &target, const QString &wording);
    // Requests of several users that arrive together: the target hears of them in one event.
    void addFriendRequests(const QStringList &userIds, const QString &target, const QString &wording);
    void acceptFriend(const QString &userId, const QString &from);
    // Makes two users friends at once, without requests or events (demo data); `remark` is what
    // `userId` calls `other`.
    void addFriendship(const QString &userId, const QString &other, const QString &remark = {});
    void refuseFriend(const QString &userId, const QString &from);
    void setFriendApplicationsRead(const QString &userId);
    void deleteFriends(const QString &userId, const QStringList &friendIds);

private:
    // false: the caller tells the target once for a whole batch.
    void addFriendRequest(const QString &userId, const QString &target, const QString &wording,
                          bool notifyTarget);
    void notifyFriendApplications(const QString &userId);

    ChatState &m_state;
};
