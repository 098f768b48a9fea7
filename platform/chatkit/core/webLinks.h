#pragma once

#include <QRegularExpression>
#include <QStringList>

namespace chatkit {

// A web address in a message's text: http or https up to white space, quotes, angle brackets or
// Chinese punctuation.
const QRegularExpression &webLinkPattern();

// The http and https addresses in `text`, in order.
QStringList webLinksIn(const QString &text);

} // namespace chatkit
