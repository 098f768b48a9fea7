/*
 * Owns the connection to the chat service and runs the login state on top of it. initSDK builds
 * the connection, login queues a waiter and opens it, and the connected signal leads through
 * sendLogin and handleLoginReply to finishLogin, which answers the waiters. The same path runs
 * without a waiter after a reconnect, as long as m_wantLogin is set. m_lastSeq holds the highest
 * sequence known per conversation; it filters repeated messages and tells the service where to
 * resume. Requests of the other managers go out through call(), and handleEvent hands incoming
 * events to the signals of the manager concerned.
 */
#include "imManager.h"

#include "imConversationManager.h"
#include "imFriendshipManager.h"
#include "imGroupManager.h"
#include "imMessageManager.h"

#include <QJsonArray>
#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace im {

ImResult<void> toResult(const ImReply &reply) {
    return {reply.code, reply.desc};
}

// The managers get a reference to an object still under construction, so their constructors may
// store it but not call through it. The uploader needs m_network, which is declared before it and
// so is ready. The network object is a QObject child, deleted after the members, so it outlives
// the uploader.
ImManager::ImManager(QObject *parent)
    : QObject(parent)
    , m_conversations(std::make_unique<ImConversationManager>(*this))
    , m_messages(std::make_unique<ImMessageManager>(*this))
    , m_friendship(std::make_unique<ImFriendshipManager>(*this))
    , m_groups(std::make_unique<ImGroupManager>(*this))
    , m_network(new QNetworkAccessManager(this))
    , m_uploader(std::make_unique<ImUploader>(*m_network)) {}

// Cuts the signals before the members go. m_connection is declared ahead of the managers and so is
// destroyed after them; a signal raised while it closes would otherwise reach handlers that use
// managers already gone.
ImManager::~ImManager() {
    if (m_connection)
        m_connection->disconnect(this);
}

ImConnectionState ImManager::connectionState() const {
    return m_connection ? m_connection->state() : ImConnectionState::disconnected;
}

QCoro::Task<bool> ImManager::initSDK(qint64 sdkAppID, Options options) {
    // Refused values return before anything is changed, so a running session survives a bad call.
    if (sdkAppID <= 0 || options.serviceUrl.scheme() != u"wss"_s || options.serviceUrl.host().isEmpty())
        co_return false;
    // Just the app id and address are compared: with both unchanged, new certificates or timeouts
    // are not taken up.
    if (m_connection && sdkAppID == m_appId && options.serviceUrl == m_options.serviceUrl)
        co_return true;
    if (m_connection) {
        // The session ends while the handlers are still attached, so a drop reported during the
        // close can still answer waiting logins. After that the old connection is detached and
        // released.
        endSession();
        m_connection->disconnect(this);
        m_connection.reset();
    }
    m_appId = sdkAppID;
    m_options = options;
    ImConnection::Options connection;
    connection.url = options.serviceUrl;
    // A copy of the process-wide TLS defaults is extended, so the added authorities count for this
    // connection and not for other users of the defaults.
    connection.tls = QSslConfiguration::defaultConfiguration();
    connection.tls.addCaCertificates(options.caCertificates);
    connection.tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    connection.reconnectInitialMs = options.reconnectInitialMs;
    connection.reconnectMaxMs = options.reconnectMaxMs;
    connection.requestTimeoutMs = options.requestTimeoutMs;
    m_connection = std::make_unique<ImConnection>(connection);
    // Runs on each connect, the first and later ones alike; this is what logs in again after a
    // drop. Once endSession has cleared m_wantLogin, a connect sends nothing.
    connect(m_connection.get(), &ImConnection::connected, this, [this] {
        if (m_wantLogin)
            sendLogin();
    });
    connect(m_connection.get(), &ImConnection::disconnected, this, &ImManager::handleDisconnected);
    connect(m_connection.get(), &ImConnection::eventReceived, this, &ImManager::handleEvent);
    co_return true;
}

// Starts or joins a login and finishes when finishLogin runs. The same user with the same
// signature returns success at once when logged in; a new signature for that user is sent as
// another login.
QCoro::Task<ImResult<void>> ImManager::login(const QString &userID, const QString &userSig) {
    if (!m_connection)
        co_return ImResult<void>{ImCode::notInitialized, u"即时通信 SDK 未初始化"_s};
    if (userID.isEmpty())
        co_return ImResult<void>{ImCode::invalidParameters, u"userID 不能为空"_s};
    if (m_loggedIn && userID == m_userID && userSig == m_userSig)
        co_return ImResult<void>{};
    // Sequences belong to one user, so a change of user drops them and forces a full login instead
    // of a resume. This must come before m_wantLogin is set below, because endSession clears it.
    if (userID != m_userID) {
        endSession();
        m_lastSeq.clear();
        m_hasSession = false;
    }
    m_userID = userID;
    m_userSig = userSig;
    m_wantLogin = true;
    // The waiter is queued before anything is sent or opened, so that even an immediate outcome
    // finds it. When not yet connected, the connected handler does the sending.
    auto task = awaitCallback<ImResult<void>>([this](std::function<void(const ImResult<void> &)> done) {
        m_loginWaiters.append(std::move(done));
        if (m_connection->state() == ImConnectionState::connected)
            sendLogin();
        else
            m_connection->open();
    });
    co_return co_await task;
}

void ImManager::sendLogin() {
    // Fixed at sending time and captured for the reply, because handleLoginReply sets m_hasSession
    // itself and could no longer tell a first login from a resumed one.
    const bool resume = m_hasSession;
    QJsonObject params{{u"userID"_s, m_userID}, {u"userSig"_s, m_userSig}, {u"sdkAppID"_s, m_appId}};
    if (resume) {
        QJsonObject known;
        // Tells the service how far the client has got: with marks of 7 and 3 for two
        // conversations, known carries 7 and 3 under their ids.
        for (auto it = m_lastSeq.cbegin(); it != m_lastSeq.cend(); ++it)
            known.insert(it.key(), it.value());
        params[u"resume"_s] = true;
        params[u"known"_s] = known;
    }
    m_connection->send(u"login"_s, params,
                       [this, resume](const ImReply &reply) { handleLoginReply(reply, resume); });
}

void ImManager::handleLoginReply(const ImReply &reply, bool resumed) {
    // m_wantLogin stays set, so the caller is told of a failure while a later connect can still
    // log in and emit connectSuccess.
    if (reply.code == ImCode::networkError || reply.code == ImCode::timeout) {
        finishLogin(toResult(reply)); // the connection retries on its own
        return;
    }
    if (reply.code != ImCode::ok) {
        // The waiters learn the refusal before closing the connection can report a drop instead.
        finishLogin(toResult(reply));
        // Clears m_wantLogin, so refused credentials are not sent again by a reconnect.
        endSession();
        // A signature that expires during a resume is reported like the event of that name, since
        // no login call need be waiting; on a first login it counts as a failed connect.
        if (reply.code == ImCode::userSigExpired && resumed)
            emit userSigExpired();
        else
            emit connectFailed(reply.code, reply.desc);
        return;
    }
    // Set before the signals below, so that a slot which calls back into the managers passes the
    // login check in call().
    m_loggedIn = true;
    m_hasSession = true;
    const QJsonObject data = reply.data.toObject();
    // The service names where uploads go; the deployment's own CA counts there only when it is
    // the service's own host.
    const QUrl uploadUrl(data.value(u"uploadUrl"_s).toString());
    QSslConfiguration uploadTls = QSslConfiguration::defaultConfiguration();
    // Ports are not compared, so the service and the upload address may use different ones on the
    // same host.
    if (uploadUrl.host().compare(m_options.serviceUrl.host(), Qt::CaseInsensitive) == 0)
        uploadTls.addCaCertificates(m_options.caCertificates);
    uploadTls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // An address with any scheme but https is replaced by an empty URL.
    m_uploader->setTarget(uploadUrl.scheme() == u"https"_s ? uploadUrl : QUrl(), uploadTls);
    // Missed messages are handled here, in the frame handler, so that none of the events that
    // follow the reply can overtake them.
    for (const QJsonValue &value : data.value(u"missed"_s).toArray()) {
        const ImMessage message = ImMessage::fromJson(value.toObject(), m_userID);
        // noteMessage comes first in the condition so that the user's own messages also advance
        // the mark, although they are not announced here.
        if (noteMessage(message) && !message.isSelf)
            emit m_messages->recvNewMessage(message);
    }
    setTotalUnread(data.value(u"totalUnreadCount"_s).toInt());
    emit connectSuccess();
    // Emitted after the missed messages and the unread total, so listeners hold the caught-up
    // state by then.
    if (resumed)
        emit m_conversations->syncServerFinish();
    // The waiters come last: a login caller that resumes here finds the upload target, messages
    // and unread total in place.
    finishLogin({});
}

// The list is emptied before the callbacks run, so each waiter is answered once, and one that
// calls login() again joins a fresh list instead of changing the one being walked.
void ImManager::finishLogin(const ImResult<void> &result) {
    const auto waiters = std::exchange(m_loginWaiters, {});
    for (const auto &done : waiters)
        done(result);
}

// m_hasSession and m_lastSeq are kept, which lets the next login resume. Pending logins are
// answered here so they do not wait through the retries. A negative retryInMs emits no
// connecting().
void ImManager::handleDisconnected(int retryInMs) {
    m_loggedIn = false;
    finishLogin({ImCode::networkError, u"无法连接即时通信服务"_s});
    if (retryInMs >= 0 && m_wantLogin)
        emit connecting();
}

// m_wantLogin is cleared before the close, so a drop reported by it does not emit connecting().
// User, sequences and m_hasSession remain, so a later login of the same user resumes.
void ImManager::endSession() {
    m_wantLogin = false;
    m_loggedIn = false;
    if (m_connection)
        m_connection->close();
}

// Without a login it still ends the session, which calls off a pending attempt or reconnect.
// Otherwise the service is told first, and the session ends whatever it answers; the result
// carries that answer.
QCoro::Task<ImResult<void>> ImManager::logout() {
    if (!m_loggedIn) {
        endSession();
        co_return ImResult<void>{};
    }
    auto task = call(u"logout"_s);
    const ImReply reply = co_await task;
    endSession();
    co_return toResult(reply);
}

QCoro::Task<ImResult<QString>> ImManager::getLoginUser() {
    co_return ImResult<QString>{ImCode::ok, {}, loginUser()};
}

// Gateway for the managers' requests: without a connection or login it answers locally with an
// error and no data, which callers unpack as an empty result.
QCoro::Task<ImReply> ImManager::call(const QString &op, QJsonObject params) {
    if (!m_connection)
        co_return ImReply{ImCode::notInitialized, u"即时通信 SDK 未初始化"_s, {}};
    if (!m_loggedIn)
        co_return ImReply{ImCode::notLoggedIn, u"未登录即时通信服务"_s, {}};
    // op is read before the first wait. Callers pass a temporary and await the stored task in a
    // later statement, when that string is already gone.
    auto task = m_connection->request(op, std::move(params));
    co_return co_await task;
}

QCoro::Task<ImResult<QList<ImUserFullInfo>>> ImManager::getUsersInfo(const QStringList &userIDList) {
    auto task = call(u"getUsersInfo"_s, {{u"userIDList"_s, QJsonArray::fromStringList(userIDList)}});
    const ImReply reply = co_await task;
    ImResult<QList<ImUserFullInfo>> result{reply.code, reply.desc, {}};
    for (const QJsonValue &value : reply.data.toArray())
        result.data.append(ImUserFullInfo::fromJson(value.toObject()));
    co_return result;
}

// An absent value leaves its key out of the request, whereas an empty string is sent as an empty
// value.
QCoro::Task<ImResult<void>> ImManager::setSelfInfo(const std::optional<QString> &nickName,
                                                   const std::optional<QString> &faceUrl) {
    QJsonObject params;
    if (nickName)
        params[u"nickName"_s] = *nickName;
    if (faceUrl)
        params[u"faceUrl"_s] = *faceUrl;
    auto task = call(u"setSelfInfo"_s, params);
    co_return toResult(co_await task);
}

bool ImManager::noteMessage(const ImMessage &message) {
    // An unknown conversation starts at 0. With a mark of 7, sequence 7 is refused and 9 accepted;
    // 8 arriving after that is refused too, so messages must be noted in ascending order.
    qint64 &last = m_lastSeq[message.conversationID];
    if (message.seq <= last)
        return false;
    last = message.seq;
    return true;
}

void ImManager::noteSeq(const QString &conversationID, qint64 seq) {
    qint64 &last = m_lastSeq[conversationID];
    // Never moves back: loading an old message with sequence 4 leaves a mark of 9 as it is.
    last = qMax(last, seq);
}

QCoro::Task<ImResult<QJsonObject>> ImManager::upload(ImUploader::Kind kind, const QString &localPath,
                                                     const QString &fileName, ImUploader::Progress progress) {
    // This function is no coroutine, so the error comes from a small coroutine called on the spot.
    // It captures nothing, as the lambda object is gone once the statement ends.
    if (!m_loggedIn)
        return []() -> QCoro::Task<ImResult<QJsonObject>> {
            co_return ImResult<QJsonObject>{ImCode::notLoggedIn, u"尚未登录即时通信服务"_s, {}};
        }();
    return m_uploader->upload(kind, localPath, fileName, m_userID, m_userSig, std::move(progress));
}

void ImManager::setTotalUnread(int count) {
    // An unchanged total emits nothing, so callers may pass every total they receive.
    if (count == m_totalUnread)
        return;
    m_totalUnread = count;
    emit m_conversations->totalUnreadMessageCountChanged(count);
}

// Dispatches on the event name; a name without a branch is ignored.
void ImManager::handleEvent(const QString &name, const QJsonObject &data) {
    const auto conversationsOf = [this](const QJsonObject &data) {
        // Holds one element even when the event has no conversation object, which is what lets the
        // newMessage branch call first().
        return QList<ImConversation>{
            ImConversation::fromJson(data.value(u"conversation"_s).toObject(), m_userID)};
    };
    const auto texts = [](const QJsonValue &value) {
        QStringList list;
        for (const QJsonValue &item : value.toArray())
            list << item.toString();
        return list;
    };
    if (name == u"kickedOffline"_s || name == u"userSigExpired"_s) {
        // Ended before the signal, so that a slot which logs in again straight away is not undone.
        endSession();
        if (name == u"kickedOffline"_s)
            emit kickedOffline();
        else
            emit userSigExpired();
    } else if (name == u"selfInfoUpdated"_s) {
        emit selfInfoUpdated(ImUserFullInfo::fromJson(data));
    } else if (name == u"newOnlineMessage"_s) {
        // Never stored, so it has no sequence to note: passed on, marked as what the event says it is.
        ImMessage message = ImMessage::fromJson(data.value(u"message"_s).toObject(), m_userID);
        message.onlineOnly = true;
        emit m_messages->recvNewMessage(message);
    } else if (name == u"newMessage"_s) {
        const ImMessage message = ImMessage::fromJson(data.value(u"message"_s).toObject(), m_userID);
        // A repeat stops here, and the conversation and unread total of its event are passed over
        // with it.
        if (!noteMessage(message))
            return;
        emit m_messages->recvNewMessage(message);
        QList<ImConversation> conversations = conversationsOf(data);
        conversations.first().lastMessage = message;
        if (data.value(u"isNewConversation"_s).toBool())
            emit m_conversations->newConversation(conversations);
        else
            emit m_conversations->conversationChanged(conversations);
        setTotalUnread(data.value(u"totalUnreadCount"_s).toInt());
    } else if (name == u"conversationChanged"_s || name == u"newConversation"_s) {
        if (name == u"newConversation"_s)
            emit m_conversations->newConversation(conversationsOf(data));
        else
            emit m_conversations->conversationChanged(conversationsOf(data));
        setTotalUnread(data.value(u"totalUnreadCount"_s).toInt());
    } else if (name == u"conversationDeleted"_s) {
        emit m_conversations->conversationDeleted(texts(data.value(u"conversationIDs"_s)));
        setTotalUnread(data.value(u"totalUnreadCount"_s).toInt());
    } else if (name == u"messageRevoked"_s) {
        emit m_messages->messageRevoked(data.value(u"conversationID"_s).toString(),
                                        data.value(u"msgID"_s).toString());
    } else if (name == u"messageReactionsChanged"_s) {
        // Wraps the reactions in an otherwise empty message to reuse fromJson's parsing; just the
        // reactions are read from it.
        const ImMessage holder =
            ImMessage::fromJson({{u"reactions"_s, data.value(u"reactions"_s)}}, m_userID);
        emit m_messages->messageReactionsChanged(data.value(u"conversationID"_s).toString(),
                                                 data.value(u"msgID"_s).toString(), holder.reactions);
    } else if (name == u"readReceipts"_s) {
        emit m_messages->recvMessageReadReceipts({data.value(u"conversationID"_s).toString(),
                                                  data.value(u"reader"_s).toString(),
                                                  data.value(u"readSeq"_s).toInteger()});
    } else if (name == u"friendApplicationListAdded"_s) {
        QList<ImFriendApplication> applications;
        for (const QJsonValue &value : data.value(u"applications"_s).toArray())
            applications.append(ImFriendApplication::fromJson(value.toObject()));
        emit m_friendship->friendApplicationListAdded(applications);
    } else if (name == u"friendApplicationListDeleted"_s) {
        emit m_friendship->friendApplicationListDeleted(texts(data.value(u"userIDs"_s)));
    } else if (name == u"friendApplicationListRead"_s) {
        emit m_friendship->friendApplicationListRead();
    } else if (name == u"friendListAdded"_s) {
        QList<ImFriendInfo> friends;
        for (const QJsonValue &value : data.value(u"friends"_s).toArray())
            friends.append(ImFriendInfo::fromJson(value.toObject()));
        emit m_friendship->friendListAdded(friends);
    } else if (name == u"friendListDeleted"_s) {
        emit m_friendship->friendListDeleted(texts(data.value(u"userIDs"_s)));
    } else if (name == u"groupApplicationListChanged"_s) {
        emit m_groups->groupApplicationListChanged(data.value(u"groupID"_s).toString());
    }
}

} // namespace im
