#include "services/secure/sqlSecureServe.h"

QString SqlSecureServe::preprocessKeywords(const QString &text) {
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\''));
    cleaned.remove(QLatin1Char('='));
    cleaned.remove(QLatin1Char('"'));
    cleaned = cleaned.simplified();
    if (cleaned.size() > maxKeywordLength) {
        qsizetype keep = maxKeywordLength;
        // Never keep half of a surrogate pair: it would reach the backend as a replacement
        // character.
        if (cleaned.at(keep - 1).isHighSurrogate())
            --keep;
        cleaned.truncate(keep);
    }
    return cleaned;
}
