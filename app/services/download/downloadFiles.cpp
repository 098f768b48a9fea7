/*
 * Prepares the files a download is written to: one function claims a unique empty temporary file,
 * the other replaces a file's whole content in one step. Both report failure through `error`,
 * which must point to a string and stays unchanged on success.
 */
#include "services/download/downloadFiles.h"

#include "netdisk/safeFileName.h"
#include "utils/appFolders.h"
#include "utils/privateFiles.h"

#include <QDir>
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
