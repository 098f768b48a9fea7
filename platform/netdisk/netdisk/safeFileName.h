#pragma once

#include <QString>

namespace netdisk {

// A name from a server made fit for the local disk: only its last path element, without control
// characters or characters that Windows refuses, without trailing dots and blanks, and not a
// Windows device name ("con.jpg" becomes "_con.jpg"). Empty when nothing usable remains
// ("", ".", "..", "a/"), so the caller refuses the name rather than guess one.
QString safeBaseName(const QString &serverName);

// `name` made one element of a path, for names that go into folder names (a buyer's name in the
// order folder): separators, control characters and characters that Windows refuses become "_",
// and so does a name that is nothing but dots, so it can never climb out of or into another
// folder. A plain name stays as it is.
QString safePathElement(const QString &name);

// `folder` + "/" + safeBaseName(serverName), or empty when the name is refused. The result always
// lies directly inside `folder`.
QString safeLocalPath(const QString &folder, const QString &serverName);

} // namespace netdisk
