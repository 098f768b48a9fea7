/*
 * Reads and writes a secret key in two places: the desktop keyring, through asynchronous jobs, and
 * a Base64 text file, synchronously. The three keyring functions each set up a job and pass it to
 * one coroutine, which waits for it and turns its outcome into a reply of found, not found or
 * failed. The file functions report through a return value and an error text, and the reader
 * accepts on Unix only what the writer's owner-only rights allow. Nothing here chooses between the
 * two places; that is left to the caller.
 */
#include "services/storage/secretStore.h"

#include "services/storage/vaultCipher.h"
#include "utils/privateFiles.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <qt6keychain/keychain.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Keyring jobs finish through a queued start, so awaiting `finished` after start() cannot miss it.
template <typename JobType> QCoro::Task<SecretStore::KeyringReply> runJob(std::unique_ptr<JobType> job) {
    // The unique_ptr owns the job. With auto-deletion on, the job would also delete itself after
    // finishing, while its error and data are still to be read.
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    SecretStore::KeyringReply reply;
    switch (job->error()) {
    case QKeychain::NoError:
        reply.status = SecretStore::KeyringReply::Status::Ok;
        // Decided at compile time because only the read job has binaryData(); replies to writes
        // and deletions keep empty data.
        if constexpr (std::is_same_v<JobType, QKeychain::ReadPasswordJob>)
            reply.data = job->binaryData();
        break;
    case QKeychain::EntryNotFound:
        reply.status = SecretStore::KeyringReply::Status::NotFound;
        break;
    default:
        reply.status = SecretStore::KeyringReply::Status::Failed;
        // A failed reply always carries some text, since callers put it into their own messages;
        // without one from the keyring the numeric code is used.
        reply.error = job->errorString();
        if (reply.error.isEmpty())
            reply.error = u"密钥环错误 %1"_s.arg(int(job->error()));
        break;
    }
    co_return reply;
}

} // namespace

QString SecretStore::keyringService() {
    return u"Tarnwick"_s;
}

QCoro::Task<SecretStore::KeyringReply> SecretStore::readKeyring(const QString &entry) {
    // The job copies what it needs from the arguments before the coroutine starts waiting, so the
    // caller's strings need not outlive this call.
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(keyringService());
    job->setKey(entry);
    return runJob(std::move(job));
}

QCoro::Task<SecretStore::KeyringReply> SecretStore::writeKeyring(const QString &entry,
                                                                 const QByteArray &data) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(keyringService());
    job->setKey(entry);
    job->setBinaryData(data);
    return runJob(std::move(job));
}

QCoro::Task<SecretStore::KeyringReply> SecretStore::deleteKeyring(const QString &entry) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(keyringService());
    job->setKey(entry);
    return runJob(std::move(job));
}

std::optional<QByteArray> SecretStore::readKeyFile(const QString &path, QString *error) {
    QFile file(path);
#ifdef Q_OS_UNIX
    // Opened without following a link, and checked on the very file that is read: a key that
    // other users can read is no secret, and one they own or can write may be their key.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // errno is saved at once because building the message may run calls that change it. A
        // missing file gets its own wording.
        const int openError = errno;
        *error = openError == ENOENT ? u"找不到存储密钥文件 %1"_s.arg(path)
                                     : u"无法读取存储密钥文件 %1: %2"_s.arg(
                                           path, QString::fromLocal8Bit(std::strerror(openError)));
        return std::nullopt;
    }
    // On success QFile owns the descriptor and closes it on every later return; on failure it is
    // still ours and is closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        *error = u"无法读取存储密钥文件 %1: %2"_s.arg(path, file.errorString());
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = u"存储密钥文件 %1 不是普通文件，已拒绝使用"_s.arg(path);
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid()) {
        *error = u"存储密钥文件 %1 不属于当前用户，已拒绝使用"_s.arg(path);
        return std::nullopt;
    }
    // Any right for group or others refuses the file: 0640 leaves 040 after the mask and is
    // reported as "0640", while 0600 leaves 0 and passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *error = u"存储密钥文件 %1 的权限过宽（%2），已拒绝使用"_s.arg(
            path, QString::number(info.st_mode & 0777, 8).rightJustified(4, u'0'));
        return std::nullopt;
    }
#else
    if (!file.exists()) {
        *error = u"找不到存储密钥文件 %1"_s.arg(path);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"无法读取存储密钥文件 %1: %2"_s.arg(path, file.errorString());
        return std::nullopt;
    }
#endif
    // The decoder skips characters that are not Base64 instead of failing, so the length check
    // below is what detects a damaged file.
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    if (key.size() != VaultCipher::keySize) {
        *error = u"存储密钥文件已损坏 %1"_s.arg(path);
        return std::nullopt;
    }
    return key;
}

bool SecretStore::writeKeyFile(const QString &path, const QByteArray &key, QString *error) {
    // QSaveFile writes through a link; the key belongs in a plain file of its own.
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    // QSaveFile writes to a temporary file that replaces the target at commit(), so a failure in
    // any step leaves an existing key file as it was.
    QSaveFile file(path);
    // The temporary file takes owner-only rights before any key byte is written to it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(PrivateFiles::fileMode) ||
        file.write(key.toBase64() + '\n') < 0 || !file.commit()) {
        *error = u"无法写入存储密钥文件 %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}
