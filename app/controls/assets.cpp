/*
 * Resolves asset names against one process-wide folder, looked up again on each call so that a
 * later override affects later lookups.
 */
#include "controls/assets.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {
QString &overrideDirectory() {
    static QString directory;
    return directory;
}
} // namespace

namespace Assets {

// An empty override counts as none, so setDirectory(QString()) restores the default folder.
QString directory() {
    if (!overrideDirectory().isEmpty())
        return overrideDirectory();
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"data/assets"_s);
}

void setDirectory(const QString &directory) {
    overrideDirectory() = directory;
}

QString path(const QString &name) {
    return QDir(directory()).filePath(name);
}

} // namespace Assets
