#include "utils/privateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool PrivateFiles::makeFolder(const QString &folder) {
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString level = target; !QFileInfo::exists(level); level = QFileInfo(level).path()) {
        missing.prepend(level);
        if (QFileInfo(level).path() == level)
            break;
    }
    // Each level is created with its final rights, so no other user can slip in between.
    for (const QString &level : std::as_const(missing)) {
        if (!QDir().mkdir(level, folderMode) && !QFileInfo(level).isDir())
            return false;
    }
    if (!QFileInfo(target).isDir())
        return false;
    QFile::setPermissions(target, folderMode);
    return true;
}

bool PrivateFiles::makeFile(const QString &path) {
    if (QFileInfo::exists(path))
        return QFile::setPermissions(path, fileMode);
    QFile file(path);
    // Created with owner-only rights (the umask can only narrow them further).
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, fileMode);
}

void PrivateFiles::narrow(const QStringList &paths) {
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            QFile::setPermissions(path, fileMode);
    }
}
