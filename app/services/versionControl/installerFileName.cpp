#include "services/versionControl/installerFileName.h"

using namespace Qt::StringLiterals;

QString installerFileName(const QUrl &downloadUrl) {
    // Decoded, so "%2F" cannot smuggle a separator past the split below.
    QString segment = downloadUrl.path(QUrl::FullyDecoded);
    segment = segment.mid(segment.lastIndexOf(u'/') + 1);
    segment = segment.mid(segment.lastIndexOf(u'\\') + 1);

    QString safe;
    for (const QChar c : std::as_const(segment)) {
        const bool reserved = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                              QStringView(u"<>:\"/\\|?*").contains(c);
        safe += reserved ? u'_' : c;
    }
    // Leading dots would hide the file or name the folder itself; trailing dots and spaces are
    // dropped by Windows and would make two names meet.
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    while (safe.endsWith(u'.') || safe.endsWith(u' '))
        safe.chop(1);
    safe = safe.trimmed();
    if (safe.size() > 120)
        safe = safe.right(120);
    return safe.isEmpty() ? u"installer"_s : safe;
}
