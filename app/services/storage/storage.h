#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The client's key-value preferences store. Values are kept as JSON text. The credential entries
// ("MyToken", "AppConfig", "BaiduDiskAuth", "TransferList") are stored encrypted under a vault
// key that lives in the operating system's secret store; callers see no difference.
//
// Opening recovers instead of locking the user out: when the vault key is lost or does not
// match, the sealed entries count as absent and a fresh key replaces it (the user signs in
// again); a damaged database file is moved aside, never deleted, and a fresh one is started.
//
// Values that are large and change often are written on a storage thread of the store's own,
// through a second connection to the same file (setDataInBackground()); reads and writes of such
// a key on the UI thread first wait for its background write still running, so they always see
// the latest value and never have it overwritten by an older one.
//
// One shared instance; init() must finish before any other call.
class Storage {
public:
    struct WriteOutcome {
        bool stored = false;
        QString error; // why not, when not stored
    };

    static Storage &instance();

    // Opens the store at `databasePath` (empty: the default file in the application's data
    // folder). False when the file cannot be read or created at all (no rights, locked by
    // another process, written by a newer client); errorString() says why and nothing was
    // changed.
    QCoro::Task<bool> init(const QString &databasePath = {});
    QString errorString() const;
    // Where the last init() moved a damaged database ("<name>.damaged-<yyyyMMdd-HHmmss>");
    // empty when it found none. The user is to be told once.
    QString damagedCopyPath() const;

    // The decoded value, or nullopt when the key is missing or anything fails.
    std::optional<QJsonValue> getData(const QString &key);
    // True on success; on failure prints "存储数据失败: " + the error and returns false.
    QCoro::Task<bool> setData(const QString &key, const QJsonValue &value);
    QCoro::Task<bool> remove(const QString &key);
    // Stores the value `produce` gives without holding the caller's thread: `produce`, the
    // encoding, sealing and commit run on the storage thread, so `produce` must use only what it
    // owns (copies; implicitly shared Qt values are cheap to copy). Background writes are done in
    // the order they were asked for, each in one transaction. The outcome is not printed: the
    // caller reports it.
    QFuture<WriteOutcome> setDataInBackground(const QString &key, std::function<QJsonValue()> produce);

    // Closes the store (tests reopen another one), after the background writes asked for so far.
    void close();
    // Changes with every close(), and so before every reopening: a value kept in memory under an
    // older generation belongs to a store that is gone.
    quint64 generation() const;

private:
    Storage();
    ~Storage();
    Storage(const Storage &) = delete;
    Storage &operator=(const Storage &) = delete;

    struct Private;
    std::unique_ptr<Private> d;
};
