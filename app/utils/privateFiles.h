#pragma once

#include <QFileDevice>
#include <QString>
#include <QStringList>

// The client's folders and its databases, logs and keys are for the signed-in user of the
// computer alone: folders 0700, files 0600, whatever the umask. Copies made with wider rights
// (by an older client) are narrowed when they are met.
namespace PrivateFiles {

inline constexpr QFileDevice::Permissions fileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions folderMode = fileMode | QFileDevice::ExeOwner;

// Creates `folder` and any missing parents owner-only and narrows `folder` itself when it
// exists already (parents that existed before are someone else's business). False when the
// folder cannot be created.
bool makeFolder(const QString &folder);

// Creates `path` empty and owner-only when it is missing, narrows it when it exists. False
// when neither works.
bool makeFile(const QString &path);

// Narrows those of `paths` that exist.
void narrow(const QStringList &paths);

} // namespace PrivateFiles
