/*
 * Points the home and XDG variables of the process into a temporary folder that lasts as long as
 * the object.
 */
#include "testEnvironment.h"

#include <QDir>

TestEnvironment::TestEnvironment() {
    const QString home = m_home.path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + u"/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + u"/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + u"/.cache").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home + u"/Documents").toUtf8());
    // Created up front, unlike the other folders, which are only named in the variables.
    QDir(home).mkpath(QStringLiteral("Documents"));
}

QString TestEnvironment::documentsPath() const {
    return m_home.path() + u"/Documents";
}

QString TestEnvironment::sourceAssetsDirectory() {
    return qEnvironmentVariable("TW_SOURCE_DIR") + u"/app/assets/files";
}
