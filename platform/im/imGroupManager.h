#pragma once

#include "imTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace im {

class ImManager;

// The user's groups, their members and the join requests to the groups the user owns.
class ImGroupManager : public QObject {
    Q_OBJECT
public:
    explicit ImGroupManager(ImManager &core)
        : m_core(core) {}

    QCoro::Task<ImResult<QList<ImGroupInfo>>> getJoinedGroupList();
    // `nextSeq`: "0" for the first page; a result's nextSeq "0" means there is no more.
    QCoro::Task<ImResult<ImGroupMemberResult>> getGroupMemberList(const QString &groupID,
                                                                  const QString &nextSeq, int count = 50);
    QCoro::Task<ImResult<QList<ImGroupApplication>>> getGroupApplicationList();
    // Handles a pending request to a group the user owns; accepting makes the requester a member.
    // Parameters are taken by value: the coroutines use them after they first wait.
    QCoro::Task<ImResult<void>> acceptGroupApplication(QString groupID, QString fromUser);
    QCoro::Task<ImResult<void>> refuseGroupApplication(QString groupID, QString fromUser);

signals:
    void groupApplicationListChanged(const QString &groupID);

private:
    ImManager &m_core;
};

} // namespace im
