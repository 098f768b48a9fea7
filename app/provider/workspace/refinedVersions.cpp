/*
 * Works out a picture's versions from its file name alone: marks in the stem give the rework
 * count, the next name and the history folder. Full paths work too, since the stem comes from the
 * last path component.
 */
#include "provider/workspace/refinedVersions.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString editMark = u"_edit"_s;
const QString reloadMark = u"_reload"_s;

// The base name without the last extension ("a.b.jpg" → "a.b"), and that extension with its dot.
QString stemOf(const QString &name) {
    return QFileInfo(name).completeBaseName();
}

QString extensionOf(const QString &name) {
    const QString suffix = QFileInfo(name).suffix();
    // A name without a suffix gets no stray dot: a becomes a_edit.
    return suffix.isEmpty() ? QString() : u"."_s + suffix;
}

QString withMark(const QString &name, const QString &mark) {
    return stemOf(name) + mark + extensionOf(name);
}

} // namespace

namespace RefinedVersions {

QString processHistoryFolderName(const QString &path) {
    QString stem = stemOf(path);
    // Both cuts are needed because either mark can come first: a_reload_edit is cut to a_reload,
    // then to a.
    if (const qsizetype edit = stem.indexOf(editMark); edit >= 0)
        stem.truncate(edit);
    if (const qsizetype reload = stem.indexOf(reloadMark); reload >= 0)
        stem.truncate(reload);
    return stem + u"历史修改"_s;
}

int reworkCount(const QString &name) {
    return int(stemOf(name).split(editMark).size());
}

int remainingReworks(const QString &name, int reworkLimit) {
    // With a limit of 3, a_edit.jpg counts 2 and leaves 1.
    return std::max(0, reworkLimit - reworkCount(name));
}

bool canRequestRework(const QString &name, int reworkLimit) {
    return reworkCount(name) < reworkLimit;
}

QString editedName(const QString &name) {
    return withMark(name, editMark);
}

QString reloadedName(const QString &name) {
    return withMark(name, reloadMark);
}

QString historyFolderPath(const QString &path) {
    return QFileInfo(path).path() + u'/' + processHistoryFolderName(path);
}

} // namespace RefinedVersions
