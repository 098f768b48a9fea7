#pragma once

#include <QString>

// Where the client keeps its files. Nothing here creates a folder; the users of a folder do,
// owner-only (PrivateFiles).
namespace AppFolders {

// "<Documents>/Tarnwick": the client's own folder under the user's documents. The daily logs
// ("logs") and the picture-cache store live here, apart from other programs' files.
QString documents();

// "<Documents>" itself, where clients before the folder above kept their logs and cache store.
QString legacyDocuments();

// The application data folder: the preferences database and its key file.
QString data();

// "<AppData>/temp": the client's own temporary files (downloads on their way to their place).
// Not the shared temporary folder, where other users could read them or plant links.
QString temporary();

} // namespace AppFolders
