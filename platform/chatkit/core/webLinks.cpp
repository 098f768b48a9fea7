/*
 * Finds web addresses in message text with one shared pattern, compiled on first use; webLinksIn()
 * collects each whole match, and text without an address gives an empty list.
 */
#include "chatkit/core/webLinks.h"

using namespace Qt::StringLiterals;

namespace chatkit {

const QRegularExpression &webLinkPattern() {
    static const QRegularExpression pattern(u"https?://[^\\s<>\"'，。！？、；：（）]+"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QStringList webLinksIn(const QString &text) {
    QStringList links;
    for (auto it = webLinkPattern().globalMatch(text); it.hasNext();)
        links.append(it.next().captured());
    return links;
}

} // namespace chatkit
