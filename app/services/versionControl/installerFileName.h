#pragma once

#include <QString>
#include <QUrl>

// The local file name for a downloaded installer: the last segment of its address reduced to a
// safe base name, so that no address can steer the file outside the download folder (no
// separators, no "..", no hidden or control characters). Falls back to "installer".
QString installerFileName(const QUrl &downloadUrl);
