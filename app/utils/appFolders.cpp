/*
 * Builds each path from Qt's standard locations on every call and caches nothing, so the data
 * paths follow the application name set at that moment.
 */
#include "utils/appFolders.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString AppFolders::documents() {
    return legacyDocuments() + u"/Tarnwick"_s;
}

QString AppFolders::legacyDocuments() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppFolders::data() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppFolders::temporary() {
    return data() + u"/temp"_s;
}
