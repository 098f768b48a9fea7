/*
 * Sends friend and friend-request operations through ImManager::call, which answers with an error
 * reply when there is no connection or login, so nothing is checked here. The two getters parse
 * the reply's data, while the other methods keep just its code and desc. No friend list is cached
 * in this class: changes reach listeners through its signals, which ImManager emits from service
 * events.
 */
#include "imFriendshipManager.h"

#include "imManager.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace im {

QCoro::Task<ImResult<QList<ImFriendInfo>>> ImFriendshipManager::getFriendList() {
    auto task = m_core.call(u"getFriendList"_s);
    const ImReply reply = co_await task;
    // The payload is a bare array here, unlike the object of getFriendApplicationList. An error
    // reply without one gives an empty list, which code alone tells apart from having no friends.
    ImResult<QList<ImFriendInfo>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray())
        result.data.append(ImFriendInfo::fromJson(value.toObject()));
    co_return result;
}

QCoro::Task<ImResult<ImFriendApplicationResult>> ImFriendshipManager::getFriendApplicationList() {
    auto task = m_core.call(u"getFriendApplicationList"_s);
    const ImReply reply = co_await task;
    const QJsonObject data = reply.data.toObject();
    ImResult<ImFriendApplicationResult> result{reply.code, reply.desc, {}};
    // The unread count is the service's own figure and not the length of the list: requests
    // already read can still be in it.
    result.data.unreadCount = data.value(u"unreadCount"_s).toInt();
    for (const QJsonValue &value : data.value(u"friendApplicationList"_s).toArray())
        result.data.friendApplicationList.append(ImFriendApplication::fromJson(value.toObject()));
    co_return result;
}

QCoro::Task<ImResult<void>> ImFriendshipManager::addFriend(const QString &userID, const QString &addWording) {
    auto task = m_core.call(u"addFriend"_s, {{u"userID"_s, userID}, {u"addWording"_s, addWording}});
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<void>> ImFriendshipManager::acceptFriendApplication(const QString &userID) {
    auto task = m_core.call(u"acceptFriendApplication"_s, {{u"userID"_s, userID}});
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<void>> ImFriendshipManager::refuseFriendApplication(const QString &userID) {
    auto task = m_core.call(u"refuseFriendApplication"_s, {{u"userID"_s, userID}});
    co_return toResult(co_await task);
}

QCoro::Task<ImResult<void>> ImFriendshipManager::setFriendApplicationRead() {
    auto task = m_core.call(u"setFriendApplicationRead"_s);
    co_return toResult(co_await task);
}

// The whole list goes out as one request with one result code, so a failure does not say which
// user it concerns.
QCoro::Task<ImResult<void>> ImFriendshipManager::deleteFromFriendList(const QStringList &userIDList) {
    auto task =
        m_core.call(u"deleteFromFriendList"_s, {{u"userIDList"_s, QJsonArray::fromStringList(userIDList)}});
    co_return toResult(co_await task);
}

} // namespace im
