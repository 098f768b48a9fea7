#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// What the picture workspace says in the order's chat group. TximService in the running client.
class WorkspaceChat {
public:
    virtual ~WorkspaceChat() = default;

    // Sends `text` to the group `groupId`; false (after the service's toast) when it could not.
    virtual QCoro::Task<bool> sendGroupMessage(QString groupId, QString text) = 0;
};
