/*
 * Keeps upload sessions in one JSON object, keyed by remote path, held in memory and mirrored to
 * Storage. Lookups and changes all pass through sessions(), which reloads the object when the
 * store generation has changed and drops entries that are too old or do not decode. A change then
 * hands the whole object to a background write. Each save stamps the current time, so a session's
 * lifetime restarts with every save.
 */
#include "services/constantData/constantUploadSessions.h"

#include "models/common/jsonReader.h"
#include "services/logger/loggerManager.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

struct StoredSession {
    netdisk::UploadSession session;
    qint64 savedMs = 0;

    // Part indexes are object keys and therefore text: "3" becomes 3, while "x" or "-1" is
    // reported through reader.fail and ends the loop. The remote path is not part of the record,
    // because it is the key the record is stored under; find() fills it in.
    static StoredSession read(JsonReader &reader) {
        StoredSession stored;
        stored.session.uploadId = reader.required<QString>(u"uploadId"_s);
        stored.session.size = reader.required<qint64>(u"size"_s);
        stored.session.partSize = reader.required<qint64>(u"partSize"_s);
        stored.session.contentMd5 = reader.required<QString>(u"contentMd5"_s);
        stored.savedMs = reader.required<qint64>(u"savedMs"_s);
        const QJsonObject parts = reader.value(u"acknowledged"_s).toObject();
        for (auto part = parts.begin(); part != parts.end(); ++part) {
            bool ok = false;
            const qint64 index = part.key().toLongLong(&ok);
            if (!ok || index < 0 || !part.value().isString()) {
                reader.fail(u"acknowledged"_s, u"取值无效"_s);
                break;
            }
            stored.session.acknowledged.insert(index, part.value().toString());
        }
        return stored;
    }
};

QJsonObject toJson(const netdisk::UploadSession &session) {
    QJsonObject parts;
    for (auto part = session.acknowledged.cbegin(); part != session.acknowledged.cend(); ++part)
        parts.insert(QString::number(part.key()), part.value());
    return QJsonObject{{u"uploadId"_s, session.uploadId}, {u"size"_s, session.size},
                       {u"partSize"_s, session.partSize}, {u"contentMd5"_s, session.contentMd5},
                       {u"acknowledged"_s, parts},        {u"savedMs"_s, Clock::instance().nowMs()}};
}

// A failed write is only told: the sessions in memory stay right for this run, and the next
// change writes them all again.
QCoro::Task<void> reportFailure(QFuture<Storage::WriteOutcome> write) {
    // The future was passed by value, so it lives in the coroutine frame and stays valid after
    // store() has returned.
    const Storage::WriteOutcome outcome = co_await write;
    if (!outcome.stored)
        LoggerManager::instance().warning(u"续传记录保存失败: "_s + outcome.error);
}

} // namespace

ConstantUploadSessions &ConstantUploadSessions::instance() {
    static ConstantUploadSessions sessions;
    return sessions;
}

QJsonObject &ConstantUploadSessions::sessions() {
    Storage &storage = Storage::instance();
    // m_loadedFrom starts empty and so differs from any generation, which makes the first call
    // load. A stored value that is not an object becomes an empty one.
    if (m_loadedFrom != storage.generation()) {
        const std::optional<QJsonValue> stored = storage.getData(storageKey);
        m_sessions = stored ? stored->toObject() : QJsonObject();
        m_loadedFrom = storage.generation();
    }
    const qint64 now = Clock::instance().nowMs();
    // erase() already returns the next entry, so the iterator advances only when one is kept. An
    // entry exactly 86,400,000 ms old stays; one millisecond more and it goes. This prunes only
    // the memory; the stored copy follows with the next store().
    for (auto entry = m_sessions.begin(); entry != m_sessions.end();) {
        const std::optional<StoredSession> session = JsonReader::decode(entry.value(), &StoredSession::read);
        if (!session || now - session->savedMs > lifetimeMs)
            entry = m_sessions.erase(entry);
        else
            ++entry;
    }
    return m_sessions;
}

void ConstantUploadSessions::store() {
    // The lambda owns a copy of the object, so later changes to m_sessions do not reach a write
    // that is still waiting.
    auto writing = reportFailure(Storage::instance().setDataInBackground(
        storageKey, [sessions = m_sessions] { return QJsonValue(sessions); }));
    Q_UNUSED(writing); // runs on by itself
}

std::optional<netdisk::UploadSession> ConstantUploadSessions::find(const QString &remotePath) {
    std::optional<StoredSession> stored =
        JsonReader::decode(sessions().value(remotePath), &StoredSession::read);
    if (!stored)
        return std::nullopt;
    stored->session.remotePath = remotePath;
    return stored->session;
}

void ConstantUploadSessions::save(const netdisk::UploadSession &session) {
    sessions().insert(session.remotePath, toJson(session));
    store();
}

void ConstantUploadSessions::remove(const QString &remotePath) {
    // sessions() may just have dropped the entry as expired, and then nothing is written. It has
    // also refreshed m_sessions, which is why that can be used directly below.
    if (!sessions().contains(remotePath))
        return;
    m_sessions.remove(remotePath);
    store();
}
