#pragma once

#include <QSslConfiguration>
#include <QUrl>

// Which certificate authorities a connection trusts. The deployment's extra CA (a sandbox's own
// CA, or a private one) is added only for the hosts the settings name for the backend, the cloud
// disk and the bucket; every other host is verified against the system's authorities alone, so a
// CA meant for one service can never vouch for an arbitrary site. Verification is never off.
namespace ServiceTrust {

QSslConfiguration configurationFor(const QUrl &url);

// True when `url`'s host is one the extra CA is trusted for.
bool extraCaAppliesTo(const QUrl &url);

} // namespace ServiceTrust
