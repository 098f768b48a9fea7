/*
 * Turns group operations into named requests through ImManager::call and unpacks the JSON replies
 * into typed results. Each method awaits one reply and carries its code and description over, so a
 * failure reaches the caller as a result, not an exception. Nothing is cached here; the
 * groupApplicationListChanged signal is emitted from ImManager::handleEvent.
 */
#include "imGroupManager.h"

#include "imManager.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace im {

QCoro::Task<ImResult<QList<ImGroupInfo>>> ImGroupManager::getJoinedGroupList() {
    auto task = m_core.call(u"getJoinedGroupList"_s);
    const ImReply reply = co_await task;
    // The error replies that call() makes itself hold no data, so toArray() gives an empty array
    // and the list stays empty. An empty list therefore means "no groups" only when the code is
    // ok.
    ImResult<QList<ImGroupInfo>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray()) {
        const QJsonObject group = value.toObject();
        // The braces fill ImGroupInfo by position, so this order must follow the struct's fields.
        result.data.append({group.value(u"groupID"_s).toString(), group.value(u"groupName"_s).toString(),
                            group.value(u"groupType"_s).toString(), group.value(u"faceUrl"_s).toString(),
                            group.value(u"owner"_s).toString(), group.value(u"memberCount"_s).toInt()});
    }
    co_return result;
}

QCoro::Task<ImResult<ImGroupMemberResult>>
ImGroupManager::getGroupMemberList(const QString &groupID, const QString &nextSeq, int count) {
    auto task = m_core.call(u"getGroupMemberList"_s,
                            {{u"groupID"_s, groupID}, {u"nextSeq"_s, nextSeq}, {u"count"_s, count}});
    const ImReply reply = co_await task;
    const QJsonObject data = reply.data.toObject();
    ImResult<ImGroupMemberResult> result{reply.code, reply.desc, {}};
    // A reply without a string nextSeq reads as "0", the end-of-list value, so a paging loop stops
    // after a failure too; the code tells the two apart.
    result.data.nextSeq = data.value(u"nextSeq"_s).toString(u"0"_s);
    for (const QJsonValue &value : data.value(u"memberInfoList"_s).toArray()) {
        const QJsonObject member = value.toObject();
        result.data.memberInfoList.append(
            {member.value(u"userID"_s).toString(), member.value(u"nickName"_s).toString(),
             member.value(u"faceUrl"_s).toString(), member.value(u"role"_s).toInt(),
             member.value(u"joinTime"_s).toInteger()});
    }
    co_return result;
}

QCoro::Task<ImResult<QList<ImGroupApplication>>> ImGroupManager::getGroupApplicationList() {
    auto task = m_core.call(u"getGroupApplicationList"_s);
    const ImReply reply = co_await task;
    ImResult<QList<ImGroupApplication>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray()) {
        const QJsonObject application = value.toObject();
        // Filled by position as well; addTime is read with toInteger() to keep 64 bits.
        result.data.append(
            {application.value(u"groupID"_s).toString(), application.value(u"fromUser"_s).toString(),
             application.value(u"fromUserNickName"_s).toString(),
             application.value(u"fromUserFaceUrl"_s).toString(),
             application.value(u"requestMsg"_s).toString(), application.value(u"addTime"_s).toInteger(),
             application.value(u"handleStatus"_s).toInt()});
    }
    co_return result;
}

QCoro::Task<ImResult<void>> ImGroupManager::acceptGroupApplication(QString groupID, QString fromUser) {
    auto task =
        m_core.call(u"acceptGroupApplication"_s, {{u"groupID"_s, groupID}, {u"fromUser"_s, fromUser}});
    // The reply's data is dropped; just code and description are returned.
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<void>> ImGroupManager::refuseGroupApplication(QString groupID, QString fromUser) {
    auto task =
        m_core.call(u"refuseGroupApplication"_s, {{u"groupID"_s, groupID}, {u"fromUser"_s, fromUser}});
    co_return toResult(co_await task);
}

} // namespace im
