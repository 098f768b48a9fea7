#pragma once

#include <QByteArray>
#include <QString>

// Where downloads are written on their way to their place and at their place.
namespace DownloadFiles {

// Creates a new empty file in the client's own temporary folder (AppFolders::temporary(),
// owner-only) whose name is unique, so two downloads of equally named files never share one, and
// ends with the safe base name of `serverName`, so "../../x.jpg" stays inside the folder and the
// extension is kept. Its path, or empty with `error` set.
QString reserveTemporary(const QString &serverName, QString *error);

// Writes `bytes` to `path` (creating its folder), replacing the file only once all bytes are on
// the disk: an interrupted write never leaves a half picture under the final name.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error);
// The same for the bytes of the file `source`, copied piece by piece (never whole in memory).
bool copyWhole(const QString &source, const QString &path, QString *error);

} // namespace DownloadFiles
