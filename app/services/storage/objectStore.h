#pragma once

#include "models/hiveAdapter/cachedImage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class ObjectStore;

// A named box of typed records in the object store, keyed by text. Records are kept in their
// binary form together with their type id; reading a record as a type that is not registered
// with the store, or whose id differs, gives nothing.
class ObjectBox : public QObject {
    Q_OBJECT
public:
    QString name() const { return m_name; }

    // Keys in ascending text order; empty when the store cannot be read.
    QStringList keys() const;
    int count() const;
    bool contains(const QString &key) const;

    template <typename T = CachedImage> std::optional<T> get(const QString &key) const {
        const std::optional<QByteArray> data = rawRecord(key, T::typeId);
        return data ? T::decode(*data) : std::nullopt;
    }
    template <typename T = CachedImage> bool put(const QString &key, const T &value) {
        return putRawRecord(key, T::typeId, value.encode());
    }
    // Every record of type T with its key, in ascending key order, read in one pass.
    template <typename T = CachedImage> QList<std::pair<QString, T>> entries() const {
        QList<std::pair<QString, T>> out;
        for (const auto &[key, data] : rawRecords(T::typeId)) {
            if (std::optional<T> value = T::decode(data))
                out.append({key, std::move(*value)});
        }
        return out;
    }
    // True when the record is gone afterwards (also when there was none).
    bool remove(const QString &key);
    bool clear();

private:
    friend class ObjectStore;
    ObjectBox(ObjectStore &store, QString name);

    std::optional<QByteArray> rawRecord(const QString &key, int typeId) const;
    bool putRawRecord(const QString &key, int typeId, const QByteArray &data);
    QList<std::pair<QString, QByteArray>> rawRecords(int typeId) const;

    ObjectStore &m_store;
    QString m_name;
};

// The local object store: one SQLite file in the documents folder holding every box's records
// (table records(box, key, type_id, data)). One shared instance for the process.
class ObjectStore {
public:
    static ObjectStore &instance();

    // Opens (creating when missing) the store file in `folder`. A damaged file is moved aside
    // ("<name>.damaged-<yyyyMMdd-HHmmss>") and a fresh one started. False when the file cannot
    // be read or created at all; errorString() says why and the file is left as it was.
    bool open(const QString &folder);
    bool isOpen() const { return m_open; }
    QString errorString() const { return m_error; }
    QString databasePath() const { return m_databasePath; }
    // Where the last open() moved a damaged file; empty when it found none.
    QString damagedCopyPath() const { return m_damagedCopy; }
    // Closes the store; its boxes are deleted (pointers to them turn null).
    void close();

    template <typename T> void registerAdapter() { m_registeredTypes.insert(T::typeId); }
    bool isRegistered(int typeId) const { return m_registeredTypes.contains(typeId); }

    // The box of that name, opened on first request; nullptr while the store is closed.
    ObjectBox *openBox(const QString &name);

    static constexpr auto fileName = "tarnwick-object-store.sqlite";

private:
    ObjectStore() = default;
    friend class ObjectBox;
    enum class OpenResult { Opened, Damaged, Failed };
    QString connectionName() const;
    OpenResult openFile(const QString &folder, const QString &path);

    bool m_open = false;
    QString m_error;
    QString m_databasePath;
    QString m_damagedCopy;
    QSet<int> m_registeredTypes;
    QHash<QString, QPointer<ObjectBox>> m_boxes;
};
