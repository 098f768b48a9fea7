#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The downloaded bytes of pictures, one file per URL in one folder. A file's name is the SHA-256
// of the URL, so nothing a server puts into a URL can reach outside the folder. The file's
// modification time marks its last use; trimming removes the least recently used files first.
//
// Everything except pathFor() touches the file system and is meant to run on a worker thread;
// the functions share no state.
class DiskImageStore {
public:
    explicit DiskImageStore(QString folder);

    const QString &folder() const { return m_folder; }
    QString pathFor(const QUrl &url) const;

    // The stored bytes (and marks the file as just used), or nothing when there is no such file.
    static std::optional<QByteArray> read(const QString &path);
    // Writes atomically: a crash leaves the old file or none, never half a picture.
    static bool write(const QString &path, const QByteArray &bytes);
    static void remove(const QString &path);
    // When the folder holds more than `highWater` bytes, deletes least recently used files until
    // it holds at most `lowWater`; returns the bytes left.
    static qint64 trim(const QString &folder, qint64 highWater, qint64 lowWater);

private:
    QString m_folder;
};
