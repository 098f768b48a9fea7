/*
 * Turns names from outside into local file names in two ways: one keeps the whole name and
 * replaces separators, the other cuts down to the last element and may answer empty.
 */
#include "netdisk/safeFileName.h"

#include <QDir>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace netdisk {

namespace {
// Separators are left out because safePathElement() replaces them itself, while safeBaseName()
// splits on them first.
bool refusedCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || u"<>:\"|?*"_s.contains(c);
}
} // namespace

QString safePathElement(const QString &name) {
    QString element = name;
    for (QChar &c : element) {
        if (c == u'/' || c == u'\\' || refusedCharacter(c))
            c = u'_';
    }
    // ".." becomes "__", while ".a" keeps its dot.
    if (!element.isEmpty() && element.count(u'.') == element.size())
        element.fill(u'_');
    return element;
}

QString safeBaseName(const QString &serverName) {
    QString name = serverName;
    // Must precede the split, so that "a\b/c.jpg" and "a\c.jpg" both give "c.jpg".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    for (QChar &c : name) {
        if (refusedCharacter(c))
            c = u'_';
    }
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    name = name.trimmed();
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return {};
    static const QStringList devices = {u"CON"_s,  u"PRN"_s,  u"AUX"_s,  u"NUL"_s,  u"COM1"_s, u"COM2"_s,
                                        u"COM3"_s, u"COM4"_s, u"COM5"_s, u"COM6"_s, u"COM7"_s, u"COM8"_s,
                                        u"COM9"_s, u"LPT1"_s, u"LPT2"_s, u"LPT3"_s, u"LPT4"_s, u"LPT5"_s,
                                        u"LPT6"_s, u"LPT7"_s, u"LPT8"_s, u"LPT9"_s};
    // Only the text before the first dot counts: "con.tar.gz" becomes "_con.tar.gz".
    if (devices.contains(name.section(u'.', 0, 0).trimmed(), Qt::CaseInsensitive))
        name.prepend(u'_');
    return name;
}

QString safeLocalPath(const QString &folder, const QString &serverName) {
    const QString name = safeBaseName(serverName);
    if (name.isEmpty())
        return {};
    // filePath() returns an absolute name unchanged, ignoring `folder`; `name` has lost its
    // separators and colons by now.
    return QDir(folder).filePath(name);
}

} // namespace netdisk
