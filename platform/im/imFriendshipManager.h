#pragma once

#include "imTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace im {

class ImManager;

// Friends and friend requests. The signals are the friendship listener; an added-requests event
// carries every pending request to the user, so its length is the number waiting.
class ImFriendshipManager : public QObject {
    Q_OBJECT
public:
    explicit ImFriendshipManager(ImManager &core)
        : m_core(core) {}

    QCoro::Task<ImResult<QList<ImFriendInfo>>> getFriendList();
    QCoro::Task<ImResult<ImFriendApplicationResult>> getFriendApplicationList();
    QCoro::Task<ImResult<void>> addFriend(const QString &userID, const QString &addWording);
    QCoro::Task<ImResult<void>> acceptFriendApplication(const QString &userID);
    QCoro::Task<ImResult<void>> refuseFriendApplication(const QString &userID);
    QCoro::Task<ImResult<void>> setFriendApplicationRead();
    QCoro::Task<ImResult<void>> deleteFromFriendList(const QStringList &userIDList);

signals:
    void friendApplicationListAdded(const QList<im::ImFriendApplication> &applications);
    void friendApplicationListDeleted(const QStringList &userIDList);
    void friendApplicationListRead();
    void friendListAdded(const QList<im::ImFriendInfo> &friends);
    void friendListDeleted(const QStringList &userIDList);

private:
    ImManager &m_core;
};

} // namespace im
