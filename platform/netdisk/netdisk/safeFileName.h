#pragma once

#include <QString>

namespace netdisk {

// A name from a server made fit for the local disk: only its last path element, without control
// characters or characters that Windows refuses, without trailing dots and blanks, and not a
// Windows device name ("con.jpg" becomes "_con.jpg"). Empty when nothing usable remains
// ("", ".", "..", "a/"), so the caller refuses the name rather than guess one.
QString safeBaseName(const QString &serverName);

// `folder` + "/" + safeBaseName(serverName), or empty when the name is refused. The result always
// lies directly inside `folder`.
QString safeLocalPath(const QString &folder, const QString &serverName);

} // namespace netdisk
