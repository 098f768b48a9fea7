#pragma once

#include "imagecache/imageByteSource.h"

#include <QPointer>
#include <QSslConfiguration>

#include <functional>

class QNetworkAccessManager;

// Picture bytes over HTTP(S) through the owner's transport, so requests share its TLS trust,
// proxy and connection pool. Only https addresses are fetched (plain http only from this machine's
// loopback, where a local stand-in serves media): no file:, data: or other scheme an address from
// elsewhere could name. Redirects (at most 5) are followed one by one, each checked the same way,
// never from https down to http, and each with the TLS trust chosen for its own address. An answer
// bigger than `maxBytes` is given up as soon as it announces or exceeds its size.
class NetworkImageSource final : public ImageByteSource {
public:
    NetworkImageSource(QNetworkAccessManager *transport, qint64 maxBytes, int transferTimeoutMs);

    // The TLS trust of a picture request, chosen per address by the owner (e.g. a private CA added
    // only for its own hosts). Unset: Qt's default configuration.
    using TlsForUrl = std::function<QSslConfiguration(const QUrl &)>;
    void setSslConfigurationFor(TlsForUrl tlsForUrl) { m_tls = std::move(tlsForUrl); }

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override;

    static constexpr int maxRedirects = 5;
    static bool isFetchable(const QUrl &url);

private:
    QPointer<QNetworkAccessManager> m_transport;
    qint64 m_maxBytes;
    int m_transferTimeoutMs;
    TlsForUrl m_tls;
};
