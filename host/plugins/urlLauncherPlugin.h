#pragma once

#include "methodTablePlugin.h"

#include <QUrl>

namespace host {

// Opens web links in the user's browser. Only absolute http and https addresses with a host are
// opened; anything else (file:, javascript:, custom schemes) is refused, because links reach
// this plug-in from chat messages written by other people.
//   "canLaunch" ("url") -> boolean
//   "launch"    ("url") -> whether the system opened it; ERROR_UNSUPPORTED_URL when refused
class UrlLauncherPlugin final : public MethodTablePlugin {
public:
    UrlLauncherPlugin();

    static bool isLaunchable(const QUrl &url);
};

} // namespace host
