#pragma once

#include "chatConversations.h"
#include "chatFiles.h"
#include "chatFriends.h"
#include "chatGroups.h"
#include "chatMessages.h"
#include "chatState.h"

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class SandboxClock;

// The chat service's state, one part per concern: messages, conversations with their read
// positions, friends, groups, uploaded files (chatState.h holds what they share). Conversations, members and
// their read positions live in memory and are written through to SQLite (tables chat_*);
// messages, friends and requests are read from the database on demand. Everything a change means
// for other users goes out through `deliver` as ready-made event frames. Throws ChatError for
// refusals, ApiError for broken statements.
class ChatStore {
public:
    using Deliver = ChatState::Deliver;

    // `filesDir`: where the bytes of uploaded pictures and files are kept.
    ChatStore(QSqlDatabase db, const SandboxClock &clock, QString baseUrl, QString filesDir, Deliver deliver);

    // Reads the state kept in memory from the database (again).
    void load();
    // The writes of several operations in one transaction: the server opens one for the frames that
    // arrive in one event-loop turn and commits it before any of their replies or events go out.
    // A batch that cannot be committed is rolled back and the state read back from the database.
    void beginBatch();
    void commitBatch();
    void abandonBatch();

    // Profiles
    void ensureProfile(const QString &userId) { m_state.ensureProfile(userId); }
    QJsonObject profile(const QString &userId) const { return m_state.profile(userId); }
    QJsonObject setSelfInfo(const QString &userId, const std::optional<QString> &nickName,
                            const std::optional<QString> &faceUrl) {
        return m_state.setSelfInfo(userId, nickName, faceUrl);
    }

    ChatMessages &messages() { return m_messages; }
    ChatConversations &conversations() { return m_conversations; }
    ChatFriends &friends() { return m_friends; }
    ChatGroups &groups() { return m_groups; }
    ChatFiles &files() { return m_files; }

    QJsonObject dump() const;

private:
    ChatState m_state;
    ChatFiles m_files;
    ChatConversations m_conversations{m_state};
    ChatGroups m_groups{m_state};
    ChatMessages m_messages{m_state, m_conversations, m_groups, m_files};
    ChatFriends m_friends{m_state};
};

// The SQL that creates the tables above, as the module's migrations.
QList<QStringList> chatMigrations();
