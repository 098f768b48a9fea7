#include "services/constantData/constantUploadSessions.h"

#include "models/common/jsonReader.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

using namespace Qt::StringLiterals;

namespace {

struct StoredSession {
    netdisk::UploadSession session;
    qint64 savedMs = 0;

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

} // namespace

ConstantUploadSessions &ConstantUploadSessions::instance() {
    static ConstantUploadSessions sessions;
    return sessions;
}

QJsonObject ConstantUploadSessions::load() {
    const std::optional<QJsonValue> stored = Storage::instance().getData(storageKey);
    QJsonObject sessions = stored ? stored->toObject() : QJsonObject();
    const qint64 now = Clock::instance().nowMs();
    for (auto entry = sessions.begin(); entry != sessions.end();) {
        const std::optional<StoredSession> session = JsonReader::decode(entry.value(), &StoredSession::read);
        if (!session || now - session->savedMs > lifetimeMs)
            entry = sessions.erase(entry);
        else
            ++entry;
    }
    return sessions;
}

void ConstantUploadSessions::store(const QJsonObject &sessions) {
    // Storage writes at once; the task has nothing left to wait for.
    Storage::instance().setData(storageKey, sessions);
}

std::optional<netdisk::UploadSession> ConstantUploadSessions::find(const QString &remotePath) {
    const QJsonObject sessions = load();
    std::optional<StoredSession> stored =
        JsonReader::decode(sessions.value(remotePath), &StoredSession::read);
    if (!stored)
        return std::nullopt;
    stored->session.remotePath = remotePath;
    return stored->session;
}

void ConstantUploadSessions::save(const netdisk::UploadSession &session) {
    QJsonObject sessions = load();
    sessions.insert(session.remotePath, toJson(session));
    store(sessions);
}

void ConstantUploadSessions::remove(const QString &remotePath) {
    QJsonObject sessions = load();
    if (!sessions.contains(remotePath))
        return;
    sessions.remove(remotePath);
    store(sessions);
}
