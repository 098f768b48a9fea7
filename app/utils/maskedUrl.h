#pragma once

#include <QString>
#include <QUrl>

// The form of an address that may go into a log, a console line or a trace: scheme, host, port
// and path as they are; user information and fragment dropped; every query value replaced by
// "***" (keys stay, so a reader still sees which parameters went out). Query values carry
// tokens, codes and cloud-disk access tokens, and Qt's own error texts repeat the whole URL, so
// no network error text is logged without passing its address through here.
QString maskedUrl(const QUrl &url);
