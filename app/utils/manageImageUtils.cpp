/*
 * Opens an existing local folder in the desktop's file manager and reports a missing folder or a
 * failed launch as an error toast.
 */
#include "utils/manageImageUtils.h"

#include "provider/common/appEvents.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

bool ManageImageUtils::openFolder(AppEvents &events, const QString &path) {
    const QString prefix = u"打开文件夹时发生错误: "_s;
    if (!QFileInfo(path).isDir()) {
        events.showErrorToast(prefix + u"文件夹不存在 "_s + QDir::toNativeSeparators(path));
        return false;
    }
#ifdef Q_OS_WIN
    // The result tells only that the process started, not that a window for the folder appeared.
    const bool started = QProcess::startDetached(u"explorer"_s, {QDir::toNativeSeparators(path)});
#else
    const bool started = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
    if (!started)
        events.showErrorToast(prefix + u"没有可以打开文件夹的程序"_s);
    return started;
}
