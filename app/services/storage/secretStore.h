#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The two homes of the preferences database's vault key: the desktop keyring (preferred) and,
// on machines whose keyring does not answer, a file readable only by its owner.
namespace SecretStore {

// The keyring service name under which the client's entries are filed.
QString keyringService();

struct KeyringReply {
    enum class Status { Ok, NotFound, Failed };
    Status status = Status::Failed;
    QByteArray data;
    QString error; // the keyring's own words when status is Failed
};

QCoro::Task<KeyringReply> readKeyring(const QString &entry);
QCoro::Task<KeyringReply> writeKeyring(const QString &entry, const QByteArray &data);
QCoro::Task<KeyringReply> deleteKeyring(const QString &entry);

// Reads a key file; nullopt with `error` set when it is missing, unreadable or malformed, and
// when it is not a plain file owned by this user with owner-only rights.
std::optional<QByteArray> readKeyFile(const QString &path, QString *error);
// Writes a key file with owner-only permissions, atomically; false with `error` set on failure.
bool writeKeyFile(const QString &path, const QByteArray &key, QString *error);

} // namespace SecretStore
