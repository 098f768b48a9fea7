#pragma once

#include "models/txim/linkPreviewData.h"

#include <QCache>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Fetches the page a text message links to and reads its preview (LinkPreviewHtml). A page from
// anywhere is outside input, so: only http and https addresses without user info are fetched;
// redirects are followed one hop at a time, each hop checked the same way, at most five; no
// cookie or credential goes out and none is kept; at most `maxBytes` of the answer are read (the
// connection is dropped there and what came is read); the whole fetch, redirects included, ends
// after `timeoutMs`; only HTML answers count. Results are kept per address in a bounded memory
// cache, failures too, so a page is asked for once; two asks for one address while it is fetched
// share the fetch.
class LinkPreviewService : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 512 * 1024;
        int timeoutMs = 8000;
        int maxRedirects = 5;
        int cachedAddresses = 256;
    };
    using TlsForUrl = std::function<QSslConfiguration(const QUrl &)>;

    // `network` must outlive the service's fetches.
    LinkPreviewService(QNetworkAccessManager *network, TlsForUrl tls, Limits limits,
                       QObject *parent = nullptr);
    ~LinkPreviewService() override;

    // The preview of `link`; nothing when the page cannot be fetched or says nothing worth a card.
    QCoro::Task<std::optional<LinkPreviewData>> preview(QString link);

    static bool isFetchable(const QUrl &url);

    // The client's one service, over the backend client's transport and its TLS trust.
    static LinkPreviewService &shared();

signals:
    // A fetch of `link` ended (its result is in the cache).
    void fetched(const QString &link);

private:
    QCoro::Task<std::optional<LinkPreviewData>> fetch(QUrl url);

    QPointer<QNetworkAccessManager> m_network;
    TlsForUrl m_tls;
    Limits m_limits;
    // An empty record stands for a page that gave no preview.
    QCache<QString, LinkPreviewData> m_cache;
    QSet<QString> m_inFlight;
};
