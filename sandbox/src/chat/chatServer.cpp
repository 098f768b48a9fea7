/*
 * Runs the chat service on one event loop: a TLS connection is accepted, upgraded to a WebSocket
 * and given a session, and its text frames are queued in m_inbox. A zero-interval timer then works
 * through the queue inside one store batch, finding the handler for each request by its op.
 * Replies and events made meanwhile wait in m_outbox and go out only after the commit, so a failed
 * commit is not acknowledged. m_sessions holds the state of each connection, while m_online maps a
 * user to the one connection logged in under that id. Clients that stop reading get their requests
 * parked and are finally cut off.
 */
#include "chatServer.h"

#include "core/apiError.h"
#include "core/sandboxClock.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

// Applied to whole messages as well as to single frames, so a client cannot pass the limit by
// splitting a message: 65,536 bytes in either case.
constexpr qint64 maxFrameBytes = 64 * 1024;
constexpr int loginDeadlineMs = 10'000;
// A client that sends requests but does not read the replies: above this much unsent output its
// further requests wait (and are not read into replies); past maxParkedFrames waiting requests, or
// when the output stays above the cap for stalledCloseMs, the connection is closed.
constexpr qint64 maxPendingOutputBytes = 1024 * 1024;
// Together with maxFrameBytes this bounds what one connection can keep waiting: 256 frames of 64
// KiB are 16 MiB of incoming data.
constexpr qsizetype maxParkedFrames = 256;
constexpr int stalledCloseMs = 10'000;
// Parking requests slows down replies but not events caused by other users, so output needs a
// second, higher cap: 8 MiB, past which the connection is aborted instead of being sent more.
constexpr qint64 stalledOutputBytes = 8 * maxPendingOutputBytes;

// Closed from the event loop: closing at once would end its session under the caller's feet.
void abortSoon(QWebSocket *socket) {
    // The socket is the timer's context: if it is deleted before the event loop gets here, the
    // call is dropped.
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}
// Application close codes (4000–4999 are free for applications). Qt's enum does not list them, so
// they are kept as numbers and turned into the enum only at the call that sends them.
constexpr quint16 kickedCloseCode = 4001;
// Sent by expireIfDue; a code of its own lets the client tell an expired signature from a login
// elsewhere.
constexpr quint16 sigExpiredCloseCode = 4002;

// Reads a text field. A required one must be there and not be empty; an optional one may be
// missing, null or empty, all of which give an empty text. A value of another type, such as a
// number, throws in both cases.
QString text(const QJsonObject &request, const QString &key, bool required = true) {
    const QJsonValue value = request.value(key);
    if (value.isString() && (!required || !value.toString().isEmpty()))
        return value.toString();
    if (!required && (value.isUndefined() || value.isNull()))
        return {};
    throw ChatError{ChatCode::invalidParameters, key + u" must be a non-empty text"_s};
}

// Avatars are shown to other users: web addresses only, plain http only for loopback media (the
// sandbox's own); no file:, data: or other scheme their clients would open.
bool acceptableAvatar(const QString &address) {
    // Empty passes, as it names no address a client could open.
    if (address.isEmpty())
        return true;
    // StrictMode refuses malformed addresses instead of repairing them, so what is checked is what
    // gets stored.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s)
        return true;
    return scheme == u"http"_s && (url.host() == u"localhost"_s || QHostAddress(url.host()).isLoopback());
}

// Unlike text(), keeps a missing or null field (nullopt) apart from an empty text, for callers to
// whom the two mean different things.
std::optional<QString> optionalText(const QJsonObject &request, const QString &key) {
    const QJsonValue value = request.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ChatError{ChatCode::invalidParameters, key + u" must be a text"_s};
    return value.toString();
}

// The fallback stands in only for a missing or null field. A number that is not whole or does not
// fit an int becomes 0, not the fallback: priority 2.5 arrives as 0 and then fails the range check
// in sendMessage.
int integer(const QJsonObject &request, const QString &key, int fallback) {
    const QJsonValue value = request.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        throw ChatError{ChatCode::invalidParameters, key + u" must be a number"_s};
    return value.toInt();
}

// A missing key, or one that is not an array, gives an empty list; a single element that is not a
// text refuses the whole request.
QStringList texts(const QJsonObject &request, const QString &key) {
    QStringList list;
    for (const QJsonValue &value : request.value(key).toArray()) {
        if (!value.isString())
            throw ChatError{ChatCode::invalidParameters, key + u" must be a list of texts"_s};
        list << value.toString();
    }
    return list;
}

} // namespace

// The store, the signature checker and the clock are kept as references, and the handlers refer to
// parts of the store, so all three must outlive the server. NonSecureMode is right for m_server
// because m_tls has already decrypted the connection by the time it gets there.
ChatServer::ChatServer(ChatStore &store, const ChatUserSig &userSig, const SandboxClock &clock, qint64 appId,
                       QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_userSig(userSig)
    , m_clock(clock)
    , m_appId(appId)
    , m_server(u"tarnwick-sandbox chat"_s, QWebSocketServer::NonSecureMode) {
    connect(&m_tls, &QSslServer::pendingConnectionAvailable, this, &ChatServer::upgrade);
    // A failed TLS handshake is the client's problem; the server just drops that connection.
    connect(&m_tls, &QSslServer::sslErrors, this, [](QSslSocket *, const QList<QSslError> &) {});
    connect(&m_server, &QWebSocketServer::newConnection, this, &ChatServer::accept);
    registerOperations();
    // Single shot with interval 0: the first frame starts it and it fires once the event loop
    // comes round, so frames read in the meantime join the same batch.
    m_inboxTimer.setSingleShot(true);
    m_inboxTimer.setInterval(0);
    connect(&m_inboxTimer, &QTimer::timeout, this, &ChatServer::processInbox);
}

ChatServer::~ChatServer() {
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->socket) {
            // Cut the signals first: close() could otherwise lead to closeSession, which removes
            // entries from m_sessions while this loop walks over it.
            it->socket->disconnect(this);
            it->socket->close(QWebSocketProtocol::CloseCodeGoingAway, u"server stopping"_s);
        }
    }
}

// A connection waits in two queues in turn, first for its TLS handshake and then for its WebSocket
// handshake, so both limits are raised together. With port 0 the system picks a free one, which
// port() then reports.
bool ChatServer::listen(const QSslConfiguration &tls, quint16 port) {
    m_tls.setSslConfiguration(tls);
    m_tls.setMaxPendingConnections(512);
    m_server.setMaxPendingConnections(512);
    return m_tls.listen(QHostAddress::LocalHost, port);
}

void ChatServer::upgrade() {
    while (QTcpSocket *socket = m_tls.nextPendingConnection()) {
        // Events are small and often follow one another closely: with Nagle's algorithm each write
        // would wait for the acknowledgement of the one before, which a client that only listens
        // sends late (delayed ACK, 40 ms and more).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // m_server takes the socket over (and deletes it with the WebSocket it makes of it), so the
        // TLS server must not delete it as its child.
        socket->setParent(nullptr);
        // Starts the WebSocket handshake; when it is done, m_server emits newConnection and
        // accept() takes over.
        m_server.handleConnection(socket);
    }
}

// Creates the session and wires up the socket. The loop takes all waiting connections, since one
// signal may stand for several.
void ChatServer::accept() {
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(maxFrameBytes);
        socket->setMaxAllowedIncomingFrameSize(maxFrameBytes);
        m_sessions.insert(socket, Session{socket, {}, 0});
        // Frames are only queued here, never handled, so that processInbox can store the work of
        // many in one transaction. The queue holds a QPointer because the socket may be gone by
        // then.
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
            m_inbox.append({socket, text});
            if (!m_inboxTimer.isActive())
                m_inboxTimer.start();
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [socket](const QByteArray &) {
            socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, u"text frames only"_s);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { closeSession(socket); });
        connect(socket, &QWebSocket::bytesWritten, this, [this, socket] { onOutputTaken(socket); });
        // A connection that never logs in does not keep its slot.
        QTimer::singleShot(loginDeadlineMs, socket, [this, socket] {
            // An empty userId is what marks a session as not logged in. The timer has the socket
            // as context and so ends with it.
            if (m_sessions.value(socket).userId.isEmpty())
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, u"login required"_s);
        });
    }
}

// Reached through the disconnected signal, however the connection came to its end. The m_online
// entry goes only if it still points at this socket, since a newer login of the same user may own
// it by now. The socket is emitting a signal at this moment, hence deleteLater instead of delete.
void ChatServer::closeSession(QWebSocket *socket) {
    const Session session = m_sessions.take(socket);
    if (!session.userId.isEmpty() && m_online.value(session.userId) == socket)
        m_online.remove(session.userId);
    socket->deleteLater();
}

qint64 ChatServer::pendingOutput(QWebSocket *socket) const {
    // TLS encrypts what the WebSocket writes at once: the bytes wait in the encrypted buffer.
    const auto *transport = socket->findChild<QSslSocket *>();
    const qint64 unsent =
        transport ? transport->bytesToWrite() + transport->encryptedBytesToWrite() : socket->bytesToWrite();
    // Frames of the running batch have not reached the socket yet. Without counting them, a single
    // batch could queue replies without limit before the cap took notice.
    return unsent + m_outboxBytes.value(socket);
}

// Parks `text` when the connection's replies pile up (or earlier requests already wait, to keep
// their order); true when it was parked or the connection had to be closed.
bool ChatServer::holdBack(Session &session, const QString &text) {
    // For example, 600 KiB unsent in the socket and 500 KiB queued in the batch make 1,100 KiB,
    // above the cap of 1,024, so the request is parked. Once one is parked, later ones follow
    // whatever the output is, or they would overtake it.
    if (session.parked.isEmpty() && pendingOutput(session.socket) <= maxPendingOutputBytes)
        return false;
    // With 256 requests parked, the next one ends the connection. It is reported as held back so
    // that the caller does not handle it.
    if (session.parked.size() >= maxParkedFrames) {
        abortSoon(session.socket);
        return true;
    }
    session.parked.append(text);
    if (!session.stalled) {
        // Created on first need, as few connections ever stall. Session objects are copied by
        // value() and take(), so the timer is shared between the copies and goes with the last
        // one.
        session.stalled = std::make_shared<QTimer>();
        session.stalled->setSingleShot(true);
        session.stalled->setInterval(stalledCloseMs);
        QPointer<QWebSocket> socket = session.socket;
        connect(session.stalled.get(), &QTimer::timeout, this, [socket] {
            if (socket)
                socket->abort();
        });
    }
    // Not restarted by later frames: the ten seconds run from the first parked request, and only
    // onOutputTaken stops them. A client that keeps sending cannot put off the deadline.
    if (!session.stalled->isActive())
        session.stalled->start();
    return true;
}

// Runs whenever the socket has written something; acts only when requests are parked and the
// output is back at or under the cap.
void ChatServer::onOutputTaken(QWebSocket *socket) {
    auto it = m_sessions.find(socket);
    if (it == m_sessions.end() || it->parked.isEmpty() || pendingOutput(socket) > maxPendingOutputBytes)
        return;
    if (it->stalled)
        it->stalled->stop();
    // The held requests go first; newer ones from this connection were parked behind them.
    for (const QString &text : std::exchange(it->parked, {}))
        m_inbox.append({socket, text});
    if (!m_inboxTimer.isActive())
        m_inboxTimer.start();
}

void ChatServer::processInbox() {
    // Takes the queue over as a local list; frames that arrive while it is being worked through
    // start the next batch.
    const auto inbox = std::exchange(m_inbox, {});
    try {
        m_store.beginBatch();
        m_batching = true;
    } catch (const ApiError &error) {
        // Without a batch every operation stores its own writes before it answers.
        qWarning("chat: %s", qPrintable(error.detail));
    }
    for (const auto &[socket, text] : inbox) {
        // The connection was closed and deleted after its frame had been queued.
        if (!socket)
            continue;
        const auto session = m_sessions.find(socket);
        if (session != m_sessions.end() && holdBack(*session, text))
            continue;
        handleFrame(socket, text);
    }
    // Must come before the flush below: the frames are about to move into the socket buffers, and
    // pendingOutput would count them twice.
    m_outboxBytes.clear();
    // Without a batch, send() and close() acted at once, so nothing is queued and nothing is left
    // to commit. Clearing the flag here also makes any send from now on go straight to its socket.
    if (!std::exchange(m_batching, false))
        return;
    try {
        m_store.commitBatch();
    } catch (const ApiError &error) {
        // Nothing of the batch may be acknowledged: its connections are closed instead, their clients
        // log in again and send what was not confirmed.
        qWarning("chat: %s", qPrintable(error.detail));
        // The store's state still holds the changes that were not written, so it has to be brought
        // back before the next batch builds on it.
        try {
            m_store.abandonBatch();
        } catch (const ApiError &reloadError) {
            qWarning("chat: cannot read the state back: %s", qPrintable(reloadError.detail));
        }
        m_outbox.clear();
        for (const auto &[socket, text] : inbox) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->close(QWebSocketProtocol::CloseCodeBadOperation, u"not stored"_s);
        }
        return;
    }
    // Goes in the order of queueing, so an event such as kickedOffline leaves before the close
    // that follows it. A frame queued behind a close finds the socket no longer connected and is
    // skipped.
    for (const Outgoing &outgoing : std::exchange(m_outbox, {})) {
        if (!outgoing.socket)
            continue;
        if (outgoing.closeCode)
            outgoing.socket->close(QWebSocketProtocol::CloseCode(*outgoing.closeCode), outgoing.closeReason);
        else if (pendingOutput(outgoing.socket) > stalledOutputBytes)
            abortSoon(outgoing.socket); // events alone piled up this far: the client is gone or stuck
        else if (outgoing.socket->state() == QAbstractSocket::ConnectedState)
            outgoing.socket->sendTextMessage(QString::fromUtf8(outgoing.frame));
    }
}

// The one way out for replies and events. During a batch they are queued until the commit; outside
// one, as with the delayed customer-service answer, they are sent at once.
void ChatServer::send(QWebSocket *socket, const QByteArray &frame) {
    if (m_batching) {
        m_outbox.append({socket, frame, std::nullopt, {}});
        m_outboxBytes[socket] += frame.size();
    } else if (pendingOutput(socket) > stalledOutputBytes) {
        abortSoon(socket);
    } else {
        socket->sendTextMessage(QString::fromUtf8(frame));
    }
}

// Queued like a frame during a batch, as closing at once would overtake the frames queued before
// it.
void ChatServer::close(QWebSocket *socket, quint16 code, const QString &reason) {
    if (m_batching)
        m_outbox.append({socket, {}, code, reason});
    else
        socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

// Looks only at m_online, so a user who logged out, expired or was kicked gets nothing more even
// while the socket is still open. With no entry the frame is dropped.
void ChatServer::deliver(const QString &userId, const QByteArray &frame) {
    if (QWebSocket *socket = m_online.value(userId))
        send(socket, frame);
}

QJsonArray ChatServer::onlineUsers() const {
    QJsonArray users;
    for (auto it = m_online.cbegin(); it != m_online.cend(); ++it)
        users.append(it.key());
    return users;
}

QJsonObject ChatServer::sentByPriority() const {
    QJsonObject counts;
    // All three keys are present in the result, with 0 for a priority not used so far.
    for (int priority = 1; priority <= 3; ++priority)
        counts.insert(QString::number(priority), m_sentByPriority.value(priority));
    return counts;
}

void ChatServer::expireIfDue(Session &session) {
    // A signature counts as expired from its expiry second on: with expiry 1000 and the clock at
    // 1000 the session ends.
    if (session.userId.isEmpty() || session.sigExpirySeconds > m_clock.nowSeconds())
        return;
    // Copied out because close() may end the session at once and leave the reference dangling;
    // close() is therefore also the last step.
    QWebSocket *socket = session.socket;
    send(socket, chat::compact({{u"event"_s, u"userSigExpired"_s}, {u"data"_s, QJsonObject{}}}));
    // Logged out before the close, so that no further events are delivered and handleFrame refuses
    // the request that led here.
    m_online.remove(session.userId);
    session.userId.clear();
    close(socket, sigExpiredCloseCode, u"user signature expired"_s);
}

void ChatServer::armExpiry(QWebSocket *socket, qint64 expirySeconds) {
    constexpr qint64 dayMs = 24LL * 3600 * 1000;
    // A signature with 30 s left is checked after 30,050 ms. One with seven days left is checked
    // after 86,400,050 ms, one day, and armed again until it is due; this also keeps the wait well
    // inside a timer's range. The 50 ms let the expiry second begin before the check.
    const qint64 remainingMs = qBound<qint64>(0, (expirySeconds - m_clock.nowSeconds()) * 1000, dayMs);
    QTimer::singleShot(std::chrono::milliseconds(remainingMs + 50), socket, [this, socket, expirySeconds] {
        const auto it = m_sessions.find(socket);
        // A session logged in again since has its own timer.
        if (it == m_sessions.end() || it->userId.isEmpty() || it->sigExpirySeconds != expirySeconds)
            return;
        // Still early by the service clock: wait for the rest instead of ending the session too
        // soon.
        if (expirySeconds > m_clock.nowSeconds())
            armExpiry(socket, expirySeconds);
        else
            expireIfDue(*it);
    });
}

// Handles one request and answers it once. Handlers return their data or throw, and the exceptions
// become code and desc here, so none escapes into the event loop.
void ChatServer::handleFrame(QWebSocket *socket, const QString &text) {
    auto it = m_sessions.find(socket);
    if (it == m_sessions.end())
        return;
    // Text that is not a JSON object parses to an empty object and is refused below like a request
    // without an id.
    const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue id = request.value(u"id"_s);
    // Starts out as a success with null data; a handler's result or an error overwrites the
    // fields.
    QJsonObject reply{{u"id"_s, id}, {u"code"_s, 0}, {u"desc"_s, QString()}, {u"data"_s, QJsonValue()}};
    try {
        if (request.isEmpty() || !(id.isDouble() || id.isString()))
            throw ChatError{ChatCode::invalidParameters,
                            u"a request is a JSON object with an id and an op"_s};
        const QString op = request.value(u"op"_s).toString();
        const auto handler = m_operations.constFind(op);
        if (handler == m_operations.cend())
            throw ChatError{ChatCode::invalidParameters, u"unknown op: "_s + op};
        // Login is the only operation open to a connection without a user. All other handlers can
        // therefore rely on session.userId being set.
        if (op != u"login"_s) {
            expireIfDue(*it);
            // Closing an expired session may end it at once, taking `it` with it.
            it = m_sessions.find(socket);
            if (it == m_sessions.end() || it->userId.isEmpty())
                throw ChatError{ChatCode::notLoggedIn, u"not logged in"_s};
        }
        reply[u"data"_s] = (*handler)(*it, request);
    } catch (const ChatError &error) {
        reply[u"code"_s] = error.code;
        reply[u"desc"_s] = error.desc;
    } catch (const ApiError &error) {
        // The detail goes to the log and only the message to the client. A bad request counts as
        // the client's mistake, any other kind as a server error.
        qWarning("chat: %s", qPrintable(error.detail.isEmpty() ? error.message : error.detail));
        reply[u"code"_s] = error.code == ApiError::ErrorCode::badRequest ? ChatCode::invalidParameters
                                                                         : ChatCode::serverError;
        reply[u"desc"_s] = error.message;
    }
    // The operation may have ended its own session, and then there is nobody left to answer.
    if (m_sessions.contains(socket) && socket->state() == QAbstractSocket::ConnectedState)
        send(socket, chat::compact(reply));
}

// Checks everything first and changes state only afterwards, so a refused login kicks nobody off.
// The same user may log in again on the same connection, which renews the expiry.
QJsonValue ChatServer::login(Session &session, const QJsonObject &request) {
    const QString userId = text(request, u"userID"_s);
    // Read as optional so that a missing signature is judged by check(), with the signature's own
    // error codes, and not as a malformed request.
    const QString sig = text(request, u"userSig"_s, false);
    if (request.value(u"sdkAppID"_s).toInteger() != m_appId)
        throw ChatError{ChatCode::userSigInvalid, u"sdkAppID does not match the service"_s};
    qint64 expiry = 0;
    switch (m_userSig.check(sig, m_appId, userId, m_clock.nowSeconds(), &expiry)) {
    case ChatUserSig::Check::expired:
        throw ChatError{ChatCode::userSigExpired, u"userSig expired"_s};
    case ChatUserSig::Check::invalid:
        throw ChatError{ChatCode::userSigInvalid, u"userSig invalid"_s};
    case ChatUserSig::Check::valid:
        break;
    }
    // Switching users on one connection takes a logout in between.
    if (!session.userId.isEmpty() && session.userId != userId)
        throw ChatError{ChatCode::invalidParameters, u"already logged in as another user"_s};
    if (QWebSocket *previous = m_online.value(userId); previous && previous != session.socket) {
        send(previous, chat::compact({{u"event"_s, u"kickedOffline"_s}, {u"data"_s, QJsonObject{}}}));
        // Clears the user before closing: later requests of the old connection in this same batch
        // are then refused, and closeSession leaves the new m_online entry alone.
        m_sessions[previous].userId.clear();
        close(previous, kickedCloseCode, u"logged in elsewhere"_s);
    }
    // If one of these store calls throws, the session below stays as it was. They also run before
    // the unread total and the missed messages are read for the reply.
    m_store.ensureProfile(userId);
    if (userId.startsWith(u"txim"_s))
        m_store.groups().syncOrderGroups();
    session.userId = userId;
    session.sigExpirySeconds = expiry;
    m_online.insert(userId, session.socket);
    armExpiry(session.socket, expiry);
    QJsonObject data{{u"userID"_s, userId},
                     {u"serverTimeMs"_s, m_clock.nowMs()},
                     {u"totalUnreadCount"_s, m_store.conversations().totalUnread(userId)},
                     {u"uploadUrl"_s, m_uploadUrl}};
    // A client coming back after a dropped connection names the last sequence it holds per
    // conversation; what it missed goes back in this reply, before any later event.
    if (request.value(u"resume"_s).toBool()) {
        // Maps a conversation id to the last sequence the client holds there.
        QHash<QString, qint64> known;
        const QJsonObject seqs = request.value(u"known"_s).toObject();
        for (auto it = seqs.begin(); it != seqs.end(); ++it)
            known.insert(it.key(), it.value().toInteger());
        data[u"missed"_s] = m_store.messages().missed(userId, known);
    }
    return data;
}

// Three messages within 1.5 s give three typing notices but one reply.
void ChatServer::answerAsCustomerService(const QString &userId) {
    m_store.messages().sendOnline(customerServiceId, userId, typingNotice);
    // One answer for a burst of messages.
    if (m_customerServiceAnswering.contains(userId))
        return;
    m_customerServiceAnswering.insert(userId);
    QTimer::singleShot(customerServiceReplyMs, this, [this, userId] {
        // Removed before sending, so that a failed answer does not keep later messages from being
        // answered.
        m_customerServiceAnswering.remove(userId);
        const QJsonObject elem{
            {u"elemType"_s, 1},
            {u"textElem"_s, QJsonObject{{u"text"_s, u"您好，客服兼CEO 已收到您的消息，会尽快为您处理。"_s}}}};
        // Runs from a timer, outside handleFrame and its handlers for these exceptions, so they
        // must be caught here.
        try {
            m_store.messages().send(customerServiceId, {{u"receiver"_s, userId}}, elem, {}, {});
        } catch (const ChatError &error) {
            qWarning("chat: customer service cannot answer: %s", qPrintable(error.desc));
        } catch (const ApiError &error) {
            qWarning("chat: customer service cannot answer: %s", qPrintable(error.detail));
        }
    });
}

// Fills the table that handleFrame looks ops up in; a new operation needs only an entry here.
// Entries read their fields with the helpers at the top, which throw on bad input, and pass the
// session's own userId to the store, never one the client claims for itself.
void ChatServer::registerOperations() {
    ChatStore &store = m_store;
    ChatMessages &messages = m_store.messages();
    ChatConversations &conversations = m_store.conversations();
    ChatFriends &friends = m_store.friends();
    ChatGroups &groups = m_store.groups();
    // An operation of one part of the store on one thing named by `key` (a conversation, a user, a
    // message) with no data back.
    const auto onOne = [](auto &part, auto action, const QString &key) {
        // The returned handler outlives this call, so it copies action and key but refers to the
        // part itself, which belongs to the store.
        return [&part, action, key](Session &session, const QJsonObject &request) {
            (part.*action)(session.userId, text(request, key));
            return QJsonValue();
        };
    };
    m_operations = {
        {u"login"_s,
         [this](Session &session, const QJsonObject &request) { return login(session, request); }},
        {u"logout"_s,
         [this](Session &session, const QJsonObject &) {
             // Only the user is logged out; the connection stays open and may log in again, also
             // as someone else.
             m_online.remove(session.userId);
             session.userId.clear();
             return QJsonValue();
         }},
        {u"getUsersInfo"_s,
         [&store](Session &, const QJsonObject &request) {
             QJsonArray list;
             for (const QString &userId : texts(request, u"userIDList"_s)) {
                 const QJsonObject profile = store.profile(userId);
                 list.append(profile);
             }
             return QJsonValue(list);
         }},
        {u"setSelfInfo"_s,
         [&store](Session &session, const QJsonObject &request) {
             // An absent field stays nullopt, so the store can tell it from one set to an empty
             // text. Only an address that was sent is checked.
             const std::optional<QString> faceUrl = optionalText(request, u"faceUrl"_s);
             if (faceUrl && !acceptableAvatar(*faceUrl))
                 throw ChatError{ChatCode::invalidParameters, u"faceUrl must be an https address"_s};
             return QJsonValue(
                 store.setSelfInfo(session.userId, optionalText(request, u"nickName"_s), faceUrl));
         }},
        {u"sendMessage"_s,
         [this, &messages](Session &session, const QJsonObject &request) {
             // 2 is the default priority. The range check also keeps m_sentByPriority to the keys
             // that sentByPriority reports.
             const int priority = integer(request, u"priority"_s, 2);
             if (priority < 1 || priority > 3)
                 throw ChatError{ChatCode::invalidParameters, u"priority must be 1, 2 or 3"_s};
             QJsonObject target;
             // A group wins when both targets are given. An empty groupID counts as none, and then
             // receiver is required.
             if (const auto group = optionalText(request, u"groupID"_s); group && !group->isEmpty())
                 target[u"groupID"_s] = *group;
             else
                 target[u"receiver"_s] = text(request, u"receiver"_s);
             const QJsonValue atUserList = request.value(u"atUserList"_s);
             if (!atUserList.isUndefined() && !atUserList.isNull() && !atUserList.isArray())
                 throw ChatError{ChatCode::invalidParameters, u"atUserList must be an array"_s};
             const QJsonObject message = messages.send(
                 session.userId, target, request.value(u"message"_s).toObject(),
                 text(request, u"clientMsgID"_s, false),
                 optionalText(request, u"cloudCustomData"_s).value_or(QString()), atUserList.toArray());
             // Counted only once send() has returned, as a refused message throws before this
             // point.
             ++m_sentByPriority[priority];
             // For a group message the receiver is absent and reads as an empty text, so customer
             // service does not answer in groups.
             if (target.value(u"receiver"_s).toString() == customerServiceId)
                 answerAsCustomerService(session.userId);
             return QJsonValue(message);
         }},
        {u"getHistoryMessageList"_s,
         [&messages](Session &session, const QJsonObject &request) {
             // Without a numeric lastMsgSeq the history is asked for with no starting point. Any
             // direction other than "newer", a missing one included, passes true as the last
             // argument.
             const QJsonValue from = request.value(u"lastMsgSeq"_s);
             return QJsonValue(messages.history(
                 session.userId, text(request, u"conversationID"_s),
                 from.isDouble() ? std::optional<qint64>(from.toInteger()) : std::nullopt,
                 integer(request, u"count"_s, 20), request.value(u"direction"_s).toString() != u"newer"_s));
         }},
        {u"revokeMessage"_s, onOne(messages, &ChatMessages::revoke, u"msgID"_s)},
        {u"addMessageReaction"_s,
         [&messages](Session &session, const QJsonObject &request) {
             messages.react(session.userId, text(request, u"msgID"_s), text(request, u"reactionID"_s), true);
             return QJsonValue();
         }},
        {u"removeMessageReaction"_s,
         [&messages](Session &session, const QJsonObject &request) {
             messages.react(session.userId, text(request, u"msgID"_s), text(request, u"reactionID"_s), false);
             return QJsonValue();
         }},
        {u"getMessageReadReceipts"_s,
         [&messages](Session &session, const QJsonObject &request) {
             return QJsonValue(messages.receipts(session.userId, texts(request, u"msgIDList"_s)));
         }},
        {u"getConversationList"_s,
         [&conversations](Session &session, const QJsonObject &request) {
             // The paging position travels as text; an empty or non-numeric one becomes 0, the
             // start.
             return QJsonValue(conversations.conversationList(session.userId,
                                                              text(request, u"nextSeq"_s, false).toInt(),
                                                              integer(request, u"count"_s, 20)));
         }},
        {u"getConversation"_s,
         [&conversations](Session &session, const QJsonObject &request) {
             return QJsonValue(
                 conversations.conversation(session.userId, text(request, u"conversationID"_s)));
         }},
        {u"getTotalUnreadMessageCount"_s,
         [&conversations](Session &session, const QJsonObject &) {
             return QJsonValue(conversations.totalUnread(session.userId));
         }},
        {u"markConversationRead"_s, onOne(conversations, &ChatConversations::markRead, u"conversationID"_s)},
        {u"setConversationDraft"_s,
         [&conversations](Session &session, const QJsonObject &request) {
             conversations.setDraft(session.userId, text(request, u"conversationID"_s),
                                    text(request, u"draftText"_s, false));
             return QJsonValue();
         }},
        {u"pinConversation"_s,
         [&conversations](Session &session, const QJsonObject &request) {
             // A missing or non-boolean isPinned reads as false.
             conversations.pin(session.userId, text(request, u"conversationID"_s),
                               request.value(u"isPinned"_s).toBool());
             return QJsonValue();
         }},
        {u"clearHistoryMessage"_s,
         onOne(conversations, &ChatConversations::clearHistory, u"conversationID"_s)},
        {u"deleteConversation"_s,
         onOne(conversations, &ChatConversations::deleteConversation, u"conversationID"_s)},
        {u"getFriendList"_s,
         [&friends](Session &session, const QJsonObject &) {
             return QJsonValue(friends.friends(session.userId));
         }},
        {u"getFriendApplicationList"_s,
         [&friends](Session &session, const QJsonObject &) {
             return QJsonValue(friends.friendApplications(session.userId));
         }},
        {u"addFriend"_s,
         [&friends](Session &session, const QJsonObject &request) {
             friends.addFriend(session.userId, text(request, u"userID"_s),
                               text(request, u"addWording"_s, false));
             return QJsonValue();
         }},
        {u"acceptFriendApplication"_s, onOne(friends, &ChatFriends::acceptFriend, u"userID"_s)},
        {u"refuseFriendApplication"_s, onOne(friends, &ChatFriends::refuseFriend, u"userID"_s)},
        {u"setFriendApplicationRead"_s,
         [&friends](Session &session, const QJsonObject &) {
             friends.setFriendApplicationsRead(session.userId);
             return QJsonValue();
         }},
        {u"deleteFromFriendList"_s,
         [&friends](Session &session, const QJsonObject &request) {
             friends.deleteFriends(session.userId, texts(request, u"userIDList"_s));
             return QJsonValue();
         }},
        {u"getJoinedGroupList"_s,
         [&groups](Session &session, const QJsonObject &) {
             return QJsonValue(groups.joinedGroups(session.userId));
         }},
        {u"getGroupMemberList"_s,
         [&groups](Session &session, const QJsonObject &request) {
             return QJsonValue(groups.groupMembers(session.userId, text(request, u"groupID"_s),
                                                   text(request, u"nextSeq"_s, false).toInt(),
                                                   integer(request, u"count"_s, 50)));
         }},
        {u"getGroupApplicationList"_s,
         [&groups](Session &session, const QJsonObject &) {
             return QJsonValue(groups.groupApplications(session.userId));
         }},
        {u"acceptGroupApplication"_s,
         [&groups](Session &session, const QJsonObject &request) {
             // Accepting and refusing are the same call and differ only in the last argument. Both
             // need the group and the applicant, as one group may have several applications.
             groups.handleGroupApplication(session.userId, text(request, u"groupID"_s),
                                           text(request, u"fromUser"_s), true);
             return QJsonValue();
         }},
        {u"refuseGroupApplication"_s,
         [&groups](Session &session, const QJsonObject &request) {
             groups.handleGroupApplication(session.userId, text(request, u"groupID"_s),
                                           text(request, u"fromUser"_s), false);
             return QJsonValue();
         }},
    };
}
