/*
 * Connects the chat pages to the chat SDK, the order service and the app's routes and toasts.
 * Calls go down to the SDK manager in charge, and its result, error code included, comes back as
 * it is in most methods; events come up as signals relayed from the managers. Methods that page
 * through group members, or reshape a result, hold the little logic there is. Asynchronous methods
 * are coroutines taking their arguments by value, so these stay alive in the coroutine while the
 * SDK works.
 */
#include "provider/chat/appChatBackend.h"

#include "provider/chat/customMessageKinds.h"

#include "im/imConversationManager.h"
#include "im/imFriendshipManager.h"
#include "im/imGroupManager.h"
#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "provider/common/appEvents.h"
#include "services/constantData/constantUserId.h"
#include "services/download/downloadServe.h"
#include "services/getInfo/getOrderInfoServe.h"
#include "services/route/simpleRouteService.h"
#include "services/txim/linkPreviewService.h"
#include "services/txim/tximService.h"
#include "services/upload/localFilePicker.h"

AppChatBackend::AppChatBackend(im::ImManager &sdk, AppEvents &events, QObject *parent)
    : ChatBackend(parent)
    , m_sdk(sdk)
    , m_events(events) {
    // The SDK's signals are joined straight to the inherited ones, without a slot between, so
    // their arguments reach the pages unchanged. Qt drops these connections when either end is
    // destroyed.
    im::ImMessageManager &messages = m_sdk.messageManager();
    connect(&messages, &im::ImMessageManager::recvNewMessage, this, &ChatBackend::messageReceived);
    connect(&messages, &im::ImMessageManager::sendMessageProgress, this, &ChatBackend::sendProgress);
    connect(&messages, &im::ImMessageManager::messageRevoked, this, &ChatBackend::messageRevoked);
    connect(&messages, &im::ImMessageManager::messageReactionsChanged, this, &ChatBackend::reactionsChanged);
    connect(&messages, &im::ImMessageManager::recvMessageReadReceipts, this,
            &ChatBackend::readReceiptReceived);
    connect(&m_sdk.groupManager(), &im::ImGroupManager::groupApplicationListChanged, this,
            &ChatBackend::groupApplicationsChanged);
    connect(&m_sdk.conversationManager(), &im::ImConversationManager::syncServerFinish, this,
            &ChatBackend::resynced);
}

QString AppChatBackend::selfID() const {
    return m_sdk.loginUser();
}

qint64 AppChatBackend::signedInUserId() const {
    // Read from the app's own sign-in record and not worked out from selfID(), which asks the SDK.
    return ConstantUserId::currentUserId();
}

QCoro::Task<im::ImResult<QList<im::ImMessage>>> AppChatBackend::history(QString conversationID, int count,
                                                                        std::optional<im::ImMessage> before) {
    // `before` is the paging cursor: a page passes the oldest message it holds to get the next
    // older batch.
    co_return co_await m_sdk.messageManager().getHistoryMessageList(conversationID, count, before);
}

im::ImResult<im::ImMessage> AppChatBackend::createText(const QString &text) const {
    // The create methods are synchronous and send nothing. They return a message, or the SDK's
    // error, and the message goes out when the caller hands it to send().
    return m_sdk.messageManager().createTextMessage(text);
}

im::ImResult<im::ImMessage> AppChatBackend::createCustom(const QString &data, const QString &desc,
                                                         const QString &extension) const {
    return m_sdk.messageManager().createCustomMessage(data, desc, extension);
}

im::ImResult<im::ImMessage> AppChatBackend::createFace(int index, const QString &name) const {
    return m_sdk.messageManager().createFaceMessage(index, name);
}

im::ImResult<im::ImMessage> AppChatBackend::createImage(const QString &localPath) const {
    return m_sdk.messageManager().createImageMessage(localPath);
}

im::ImResult<im::ImMessage> AppChatBackend::createFile(const QString &localPath) const {
    return m_sdk.messageManager().createFileMessage(localPath);
}

im::ImResult<im::ImMessage> AppChatBackend::createLocation(const im::ImLocationElem &place) const {
    // The SDK takes description, latitude, longitude in this order; swapping the two coordinates
    // would put the place elsewhere.
    return m_sdk.messageManager().createLocationMessage(place.desc, place.latitude, place.longitude);
}

QCoro::Task<im::ImResult<QList<im::ImConversation>>> AppChatBackend::recentConversations() {
    // One page of 100 is requested from the start cursor "0", and no further page is fetched, so a
    // longer list is cut there.
    auto task = m_sdk.conversationManager().getConversationList(QStringLiteral("0"), 100);
    const im::ImResult<im::ImConversationResult> page = co_await task;
    // Code and description are copied along with the list, so a failed read still reaches the
    // caller as a failure and not as an empty list.
    co_return im::ImResult<QList<im::ImConversation>>{page.code, page.desc, page.data.conversationList};
}

QCoro::Task<im::ImResult<im::ImMessage>> AppChatBackend::send(im::ImMessage message, QString receiver,
                                                              QString groupID) {
    co_return co_await m_sdk.messageManager().sendMessage(std::move(message), std::move(receiver),
                                                          std::move(groupID));
}

QCoro::Task<im::ImResult<void>> AppChatBackend::revoke(QString msgID) {
    co_return co_await m_sdk.messageManager().revokeMessage(msgID);
}

QCoro::Task<im::ImResult<void>> AppChatBackend::addReaction(QString msgID, QString reactionID) {
    co_return co_await m_sdk.messageManager().addMessageReaction(msgID, reactionID);
}

QCoro::Task<im::ImResult<void>> AppChatBackend::removeReaction(QString msgID, QString reactionID) {
    co_return co_await m_sdk.messageManager().removeMessageReaction(msgID, reactionID);
}

QCoro::Task<im::ImResult<QList<im::ImMessageReceipt>>> AppChatBackend::readReceipts(QStringList msgIDs) {
    co_return co_await m_sdk.messageManager().getMessageReadReceipts(msgIDs);
}

QCoro::Task<im::ImResult<void>> AppChatBackend::markRead(QString conversationID) {
    co_return co_await m_sdk.conversationManager().cleanConversationUnreadMessages(conversationID);
}

QCoro::Task<im::ImResult<void>> AppChatBackend::setDraft(QString conversationID, QString text) {
    co_return co_await m_sdk.conversationManager().setConversationDraft(conversationID, text);
}

QCoro::Task<im::ImResult<im::ImConversation>> AppChatBackend::conversation(QString conversationID) {
    co_return co_await m_sdk.conversationManager().getConversation(conversationID);
}

QCoro::Task<im::ImResult<QList<im::ImGroupApplication>>> AppChatBackend::groupApplications() {
    co_return co_await m_sdk.groupManager().getGroupApplicationList();
}

QCoro::Task<im::ImResult<QList<im::ImUserFullInfo>>> AppChatBackend::usersInfo(QStringList userIDs) {
    co_return co_await m_sdk.getUsersInfo(userIDs);
}

QCoro::Task<im::ImResult<void>> AppChatBackend::handleGroupApplication(QString groupID, QString fromUser,
                                                                       bool accept) {
    im::ImGroupManager &groups = m_sdk.groupManager();
    // Exactly one of the two SDK calls is made, and its result is returned as the outcome of the
    // request.
    if (accept)
        co_return co_await groups.acceptGroupApplication(groupID, fromUser);
    co_return co_await groups.refuseGroupApplication(groupID, fromUser);
}

// Follows the SDK's cursor from page to page, starting at "0" and collecting names by user id. A
// group of 120 is read as 50, 50 and 20. The limit of 20 pages, or 1000 members, makes the loop
// end even if the cursor never does.
QCoro::Task<std::optional<QHash<QString, QString>>> AppChatBackend::memberNames(QString groupID) {
    QHash<QString, QString> names;
    QString next = QStringLiteral("0");
    // A group's members in pages of 50; a group of an order has two or three.
    for (int page = 0; page < 20; ++page) {
        auto task = m_sdk.groupManager().getGroupMemberList(groupID, next, 50);
        const im::ImResult<im::ImGroupMemberResult> result = co_await task;
        // One failed page discards the names already read, so a caller gets either a result or
        // nothing, never a list cut short by an error.
        if (!result.ok())
            co_return std::nullopt;
        // Inserting replaces an earlier value, so a member reported on two pages still has one
        // name, the later one.
        for (const im::ImGroupMemberInfo &member : result.data.memberInfoList)
            names.insert(member.userID,
                         CallTexts::MemberName{{}, member.nickName, {}, member.userID}.shown());
        next = result.data.nextSeq;
        // An empty cursor or "0" marks the last page. Since "0" is also the start value, going on
        // would read the first page again.
        if (next.isEmpty() || next == QStringLiteral("0"))
            break;
    }
    co_return names;
}

QCoro::Task<std::optional<LinkPreviewData>> AppChatBackend::linkPreview(QString link) {
    co_return co_await LinkPreviewService::shared().preview(std::move(link));
}

QCoro::Task<bool> AppChatBackend::canMentionEveryone(QString groupID) {
    // Taken once before the first await, so the comparison uses the same user on all pages.
    const QString self = selfID();
    QString next = QStringLiteral("0");
    for (int page = 0; page < 20; ++page) {
        auto task = m_sdk.groupManager().getGroupMemberList(groupID, next, 50);
        const im::ImResult<im::ImGroupMemberResult> result = co_await task;
        // A failed read counts as no permission, as does not being found among the members read.
        if (!result.ok())
            co_return false;
        for (const im::ImGroupMemberInfo &member : result.data.memberInfoList) {
            // The search ends at the user's own record: role 200 gives false, 300 and 400 give
            // true. Later pages are not requested.
            if (member.userID == self)
                co_return member.role >= 300; // an admin (300) or the owner (400)
        }
        next = result.data.nextSeq;
        if (next.isEmpty() || next == QStringLiteral("0"))
            break;
    }
    co_return false;
}

QCoro::Task<im::ImResult<QList<im::ImFriendInfo>>> AppChatBackend::friends() {
    co_return co_await m_sdk.friendshipManager().getFriendList();
}

QCoro::Task<im::ImResult<QList<im::ImGroupInfo>>> AppChatBackend::joinedGroups() {
    co_return co_await m_sdk.groupManager().getJoinedGroupList();
}

QCoro::Task<std::optional<QString>> AppChatBackend::chooseSaveFile(QString fileName) {
    auto choosing = LocalFilePicker::chooseSaveFile(QStringLiteral("保存文件"), fileName);
    co_return co_await choosing;
}

QCoro::Task<bool> AppChatBackend::download(QUrl url, QString savePath) {
    co_return co_await DownloadServe::saveFileToLocal(url, savePath);
}

// These keys are the contract with the chat route, so renaming one means changing its reader too.
// The type is stored as the enum's number, which ties it to the enum's values.
QJsonObject AppChatBackend::conversationJson(const im::ImConversation &conversation) {
    return {{QStringLiteral("conversationID"), conversation.conversationID},
            {QStringLiteral("type"), int(conversation.type)},
            {QStringLiteral("userID"), conversation.userID},
            {QStringLiteral("groupID"), conversation.groupID},
            {QStringLiteral("showName"), conversation.showName},
            {QStringLiteral("faceUrl"), conversation.faceUrl},
            {QStringLiteral("groupType"), conversation.groupType},
            {QStringLiteral("draftText"), conversation.draftText}};
}

void AppChatBackend::openChat(const im::ImConversation &conversation) {
    SimpleRouteService(m_events).routeToChatPage(conversationJson(conversation));
}

void AppChatBackend::openGroupList() {
    m_events.openRoute(QStringLiteral("chatGroupListPage"));
}

void AppChatBackend::openCustomerServiceChat() {
    TximService(m_sdk, m_events).jumpToCustomerServiceChat();
}

QCoro::Task<std::optional<SimpleOrderInfoData>> AppChatBackend::simpleOrderInfo(qint64 orderId) {
    co_return co_await GetOrderInfoServe::simple(orderId);
}

QCoro::Task<void> AppChatBackend::refreshUnreadCount() {
    // The service has to be a local here: the task runs on it, and the coroutine keeps it until
    // the count has been refreshed.
    TximService service(m_sdk, m_events);
    auto task = service.freshUnreadMessageCount();
    co_await task;
}

void AppChatBackend::openOrderWorkspace(bool isBuyer, qint64 orderId) {
    SimpleRouteService(m_events).routeToManageImagePage(isBuyer, orderId);
}

void AppChatBackend::showToast(const QString &text) {
    m_events.showToast(text);
}

void AppChatBackend::showErrorToast(const QString &text) {
    m_events.showErrorToast(text);
}
