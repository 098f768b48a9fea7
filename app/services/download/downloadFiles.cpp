#include "services/download/downloadFiles.h"

#include "netdisk/safeFileName.h"
#include "utils/appFolders.h"
#include "utils/privateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

QString DownloadFiles::reserveTemporary(const QString &serverName, QString *error) {
    const QString folder = AppFolders::temporary();
    if (!PrivateFiles::makeFolder(folder)) {
        *error = u"无法创建临时文件夹 "_s + folder;
        return {};
    }
    QString name = netdisk::safeBaseName(serverName);
    if (name.isEmpty())
        name = u"download"_s;
    QTemporaryFile file(folder + u"/XXXXXX-"_s + name);
    // Without this the destructor would delete the file on return and the reserved name would be
    // free again.
    file.setAutoRemove(false);
    if (!file.open()) {
        *error = file.errorString();
        return {};
    }
    return file.fileName();
}

bool DownloadFiles::writeWhole(const QString &path, const QByteArray &bytes, QString *error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = u"无法创建文件夹 "_s + folder;
        return false;
    }
    QSaveFile file(path);
    // The order matters: a short write stops before the commit, so the old content stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool DownloadFiles::copyWhole(const QString &source, const QString &path, QString *error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = u"无法创建文件夹 "_s + folder;
        return false;
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        *error = input.errorString();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    constexpr qint64 pieceBytes = 1024 * 1024;
    while (!input.atEnd()) {
        const QByteArray piece = input.read(pieceBytes);
        if (piece.isEmpty() || file.write(piece) != piece.size()) {
            *error = piece.isEmpty() ? input.errorString() : file.errorString();
            return false;
        }
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
