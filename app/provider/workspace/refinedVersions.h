#pragma once

#include <QString>

// How the versions of one retouched picture are named. The current version is the one file of its
// name in "已精修"; a rework request adds "_edit" to its stem, a re-upload by the photographer
// "_reload" (a, a_edit, a_edit_reload, …). Earlier versions keep their names in one history folder
// per picture beside it.
namespace RefinedVersions {

// The history folder's name for the picture at `path`: the stem cut before its first "_edit",
// then before its first "_reload", followed by "历史修改" (a_edit_reload.jpg → "a历史修改").
QString processHistoryFolderName(const QString &path);

// The pieces the stem splits into at "_edit": 1 for a picture never reworked, a re-upload
// changes nothing (a_edit_reload_edit → 3).
int reworkCount(const QString &name);
// What the rework entry offers: the limit less the rework count, never below 0.
int remainingReworks(const QString &name, int reworkLimit);
bool canRequestRework(const QString &name, int reworkLimit);

// The file name of the next version: stem + "_edit" / "_reload" + the current extension.
QString editedName(const QString &name);
QString reloadedName(const QString &name);

// The history folder beside the picture at `path` (same directory).
QString historyFolderPath(const QString &path);

} // namespace RefinedVersions
