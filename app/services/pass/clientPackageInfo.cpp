/*
 * Tells who this client is; a version set on the running application takes precedence over the
 * compiled-in one.
 */
#include "services/pass/clientPackageInfo.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

#ifndef TARNWICK_BUILD_NUMBER
// Applies only when the build defines no number itself.
#define TARNWICK_BUILD_NUMBER "1"
#endif

QString ClientPackageInfo::appName() {
    return u"Tarnwick"_s;
}

QString ClientPackageInfo::packageName() {
    return u"com.tarnwick.quorvane"_s;
}

QString ClientPackageInfo::version() {
    const QString set = QCoreApplication::applicationVersion();
    return set.isEmpty() ? QStringLiteral(TARNWICK_VERSION) : set;
}

QString ClientPackageInfo::buildNumber() {
    return QStringLiteral(TARNWICK_BUILD_NUMBER);
}
