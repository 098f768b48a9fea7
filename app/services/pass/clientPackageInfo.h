#pragma once

#include <QString>

// What the client tells the backend about itself when it registers a device.
namespace ClientPackageInfo {

QString appName();
QString packageName();
// The version of this build, a semantic version such as 1.4.2.
QString version();
QString buildNumber();

} // namespace ClientPackageInfo
