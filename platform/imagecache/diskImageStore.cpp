/*
 * Stores pictures as files and keeps their total size bounded. pathFor() supplies the path that
 * read(), write() and remove() take. read() renews the modification time and trim() sorts by it,
 * so that time alone decides what is deleted first.
 */
#include "imagecache/diskImageStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

DiskImageStore::DiskImageStore(QString folder)
    : m_folder(std::move(folder)) {}

// The whole encoded URL is hashed, query included, so two addresses that differ only in the query
// get two files. The name is 64 hex digits plus .img, the ending trim() looks for.
QString DiskImageStore::pathFor(const QUrl &url) const {
    const QByteArray digest =
        QCryptographicHash::hash(url.toEncoded(QUrl::FullyEncoded), QCryptographicHash::Sha256).toHex();
    return m_folder + u'/' + QString::fromLatin1(digest) + u".img"_s;
}

std::optional<QByteArray> DiskImageStore::read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // Closed so that it can be opened again for writing, to set the time. ExistingOnly matters
    // there: if the file was deleted in between, ReadWrite alone would create an empty one.
    file.close();
    // Best effort: a file whose time cannot be set is merely trimmed a little earlier.
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return bytes;
}

bool DiskImageStore::write(const QString &path, const QByteArray &bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    // Permissions are set only when the folder is new. A failed mkpath() shows up below, when the
    // file cannot be opened.
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(folder);
        // Which pictures the user looked at is theirs alone.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void DiskImageStore::remove(const QString &path) {
    QFile::remove(path);
}

// With limits 100 and 75 and files of 40, 40 and 30 bytes, the total of 110 is too high; deleting
// the oldest leaves 70 and the loop stops.
qint64 DiskImageStore::trim(const QString &folder, qint64 highWater, qint64 lowWater) {
    QFileInfoList files = QDir(folder).entryInfoList({u"*.img"_s}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &info : files)
        total += info.size();
    if (total <= highWater)
        return total;
    // Oldest first (QDir::Reversed on time order).
    for (const QFileInfo &info : files) {
        if (total <= lowWater)
            break;
        // A file that cannot be deleted stays in the total, so the result still counts the space
        // it takes.
        if (QFile::remove(info.absoluteFilePath()))
            total -= info.size();
    }
    return total;
}
