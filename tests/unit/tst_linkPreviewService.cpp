// Link previews: what a page's HTML gives (Open Graph first, then <title>, references decoded),
// and the fetch against a server on loopback: the size cap, the time-out, redirects checked hop
// by hop, HTML only, no cookies, one fetch per address.
#include "services/txim/linkPreviewHtml.h"
#include "services/txim/linkPreviewService.h"

#include "testEnvironment.h"
#include "tinyHttpServer.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QByteArray page(const QByteArray &head, const QByteArray &body = {}) {
    return "<!doctype html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

TinyHttpServer::Answer html(const QByteArray &body) {
    TinyHttpServer::Answer answer;
    answer.body = body;
    answer.contentType = "text/html; charset=utf-8";
    return answer;
}

TinyHttpServer::Answer redirectTo(const QByteArray &location) {
    TinyHttpServer::Answer answer;
    answer.status = 302;
    answer.location = location;
    answer.contentType = "text/html";
    return answer;
}

const QByteArray titled = page("<title>拍摄须知</title>");

} // namespace

class LinkPreviewServiceTest : public QObject {
    Q_OBJECT
private:
    std::optional<LinkPreviewData> previewOf(LinkPreviewService &service, const QUrl &url) {
        return QCoro::waitFor(service.preview(url.toString()));
    }
    LinkPreviewService::Limits quick() {
        LinkPreviewService::Limits limits;
        limits.timeoutMs = 400;
        return limits;
    }

private slots:
    void readsThePage_data() {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("image");

        QTest::newRow("open graph before the title")
            << page("<title>站点标题</title><meta property=\"og:title\" content=\"作品集\">"
                    "<meta property='og:description' content='婚纱 与 写真'>"
                    "<meta property=\"og:image\" content=\"/cover.jpg\">")
            << u"作品集"_s << u"婚纱 与 写真"_s << u"https://shop.example/cover.jpg"_s;
        QTest::newRow("the title when there are no tags")
            << page("<TITLE>\n  旗舰店\n  首页 </TITLE><meta name=\"description\" content=\"店铺介绍\">")
            << u"旗舰店 首页"_s << u"店铺介绍"_s << QString();
        QTest::newRow("references decoded")
            << page("<meta content=\"Tom &amp; Jerry &#x4E2D;&#25991; &quot;q&quot; &lt;b&gt;&nbsp;x\" "
                    "property=\"og:title\"><title>ignored</title>")
            << u"Tom & Jerry 中文 \"q\" <b> x"_s << QString() << QString();
        QTest::newRow("an unknown reference stays, a broken one is replaced")
            << page("<title>a &bogus; b &#0; c &#x110000;</title>") << u"a &bogus; b \uFFFD c \uFFFD"_s
            << QString() << QString();
        QTest::newRow("a picture of another scheme is dropped")
            << page("<meta property=\"og:title\" content=\"t\"><meta property=\"og:image\" "
                    "content=\"javascript:alert(1)\">")
            << u"t"_s << QString() << QString();
        QTest::newRow("a picture on another host stays absolute")
            << page("<meta property=\"og:title\" content=\"t\"><meta property=\"og:image\" "
                    "content=\"//cdn.example/p.png?a=1&amp;b=2\">")
            << u"t"_s << QString() << u"https://cdn.example/p.png?a=1&b=2"_s;
        QTest::newRow("twitter tags when og is missing")
            << page("<meta name=\"twitter:title\" content=\"推文\"><meta name=\"twitter:description\" "
                    "content=\"描述\">")
            << u"推文"_s << u"描述"_s << QString();
        QTest::newRow("nothing to say")
            << page({}, "<p>just text</p>") << QString() << QString() << QString();
    }
    void readsThePage() {
        QFETCH(QByteArray, html);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, image);
        const LinkPreviewData preview = LinkPreviewHtml::read(html, QUrl(u"https://shop.example/a/b.html"_s));
        QCOMPARE(preview.title, title);
        QCOMPARE(preview.description, description);
        QCOMPARE(preview.imageUrl, image);
    }

    void readsTheCharsetThePageDeclares() {
        QByteArray gbk = page("<meta charset=\"gbk\"><title>" + QByteArray::fromHex("c9e3d3b0") + "</title>");
        QCOMPARE(LinkPreviewHtml::read(gbk, QUrl(u"https://a.example/"_s)).title, u"摄影"_s);
        const QByteArray latin = page("<title>caf\xe9</title>");
        QCOMPARE(LinkPreviewHtml::read(latin, QUrl(u"https://a.example/"_s), "iso-8859-1").title, u"café"_s);
    }

    void longTextsAreCut() {
        const QByteArray longTitle = page("<title>" + QByteArray(500, 'x') + "</title>");
        const LinkPreviewData preview = LinkPreviewHtml::read(longTitle, QUrl(u"https://a.example/"_s));
        QCOMPARE(preview.title.size(), LinkPreviewHtml::maxTitleLength);
        QVERIFY(preview.title.endsWith(u'…'));
    }

    void fetchesAPreview() {
        TinyHttpServer server;
        server.answer(u"/p"_s, html(page("<meta property=\"og:title\" content=\"样片\">"
                                         "<meta property=\"og:image\" content=\"/c.png\">")));
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        const std::optional<LinkPreviewData> preview = previewOf(service, server.url(u"/p"_s));
        QVERIFY(preview);
        QCOMPARE(preview->title, u"样片"_s);
        QCOMPARE(preview->url, server.url(u"/p"_s).toString());
        QCOMPARE(preview->imageUrl, server.url(u"/c.png"_s).toString());
    }

    void readsNoMoreThanTheCap_data() {
        QTest::addColumn<int>("filler");
        QTest::addColumn<bool>("tagsAfterFiller");
        QTest::addColumn<bool>("shown");
        // The head of a page over the cap is still read; what lies past the cap is never seen.
        QTest::newRow("tags first, page over the cap") << 2 * 1024 * 1024 << false << true;
        QTest::newRow("tags past the cap") << 600 * 1024 << true << false;
        QTest::newRow("tags just inside the cap") << 400 * 1024 << true << true;
    }
    void readsNoMoreThanTheCap() {
        QFETCH(int, filler);
        QFETCH(bool, tagsAfterFiller);
        QFETCH(bool, shown);
        const QByteArray tags = "<meta property=\"og:title\" content=\"大页面\">";
        const QByteArray padding = "<!--" + QByteArray(filler, 'p') + "-->";
        TinyHttpServer server;
        server.answer(u"/big"_s, html(tagsAfterFiller ? page(padding + tags) : page(tags + padding)));
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        const std::optional<LinkPreviewData> preview = previewOf(service, server.url(u"/big"_s));
        QCOMPARE(preview.has_value(), shown);
        if (shown)
            QCOMPARE(preview->title, u"大页面"_s);
    }

    void aSlowPageTimesOut_data() {
        QTest::addColumn<bool>("trickle");
        QTest::newRow("silent after the head") << false;
        // Never silent for long, yet never done: the deadline covers the whole fetch.
        QTest::newRow("a byte every 20 ms") << true;
    }
    void aSlowPageTimesOut() {
        QFETCH(bool, trickle);
        TinyHttpServer server;
        TinyHttpServer::Answer slow =
            html(page("<meta property=\"og:title\" content=\"慢\">") + QByteArray(4000, ' '));
        slow.stallAfterHead = !trickle;
        slow.tricklePerByteMs = trickle ? 20 : 0;
        server.answer(u"/slow"_s, slow);
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!previewOf(service, server.url(u"/slow"_s)));
        QVERIFY(clock.elapsed() < 5000);
    }

    void redirectsAreCheckedHopByHop_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("shown");
        QTest::newRow("to a page on the same server") << QByteArray("/final") << true;
        QTest::newRow("to a file") << QByteArray("file:///etc/passwd") << false;
        QTest::newRow("to ftp") << QByteArray("ftp://127.0.0.1/x") << false;
        QTest::newRow("to data") << QByteArray("data:text/html,<title>x</title>") << false;
        QTest::newRow("to an address with user info") << QByteArray("http://u:p@127.0.0.1:1/final") << false;
        QTest::newRow("round and round") << QByteArray("/loop") << false;
    }
    void redirectsAreCheckedHopByHop() {
        QFETCH(QByteArray, location);
        QFETCH(bool, shown);
        TinyHttpServer server;
        server.answer(u"/start"_s, redirectTo(location));
        server.answer(u"/final"_s, html(titled));
        server.answer(u"/loop"_s, redirectTo("/loop"));
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        const std::optional<LinkPreviewData> preview = previewOf(service, server.url(u"/start"_s));
        QCOMPARE(preview.has_value(), shown);
        if (shown) {
            QCOMPARE(preview->title, u"拍摄须知"_s);
            // The card links to what the message named, not to where it led.
            QCOMPARE(preview->url, server.url(u"/start"_s).toString());
        }
        QVERIFY(server.hits(u"/loop"_s) <= LinkPreviewService::Limits{}.maxRedirects + 1);
    }

    // A service taken down while a page redirects follows no further hop.
    void aServiceGoneMidFetchAsksForNothingMore() {
        TinyHttpServer server;
        server.answer(u"/start"_s, redirectTo("/final"));
        server.answer(u"/final"_s, html(titled));
        QNetworkAccessManager network;
        auto service =
            std::make_unique<LinkPreviewService>(&network, LinkPreviewService::TlsForUrl(), quick());
        QCoro::Task<std::optional<LinkPreviewData>> fetching =
            service->preview(server.url(u"/start"_s).toString());
        service.reset();
        QTRY_COMPARE(server.hits(u"/start"_s), 1);
        QTest::qWait(200);
        QCOMPARE(server.hits(u"/final"_s), 0);
        QVERIFY(fetching.isReady());
    }

    void onlyHtmlCounts_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("shown");
        QTest::newRow("html") << QByteArray("text/html") << true;
        QTest::newRow("xhtml") << QByteArray("application/xhtml+xml; charset=utf-8") << true;
        QTest::newRow("a picture") << QByteArray("image/png") << false;
        QTest::newRow("json") << QByteArray("application/json") << false;
        QTest::newRow("plain text") << QByteArray("text/plain") << false;
    }
    void onlyHtmlCounts() {
        QFETCH(QByteArray, contentType);
        QFETCH(bool, shown);
        TinyHttpServer server;
        TinyHttpServer::Answer answer = html(titled);
        answer.contentType = contentType;
        server.answer(u"/doc"_s, answer);
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        QCOMPARE(previewOf(service, server.url(u"/doc"_s)).has_value(), shown);
    }

    void failuresShowNothing_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("not found") << u"/missing"_s;
        QTest::newRow("hung up") << u"/hangup"_s;
        QTest::newRow("a server error") << u"/error"_s;
        QTest::newRow("a page with nothing to say") << u"/empty"_s;
    }
    void failuresShowNothing() {
        QFETCH(QString, link);
        TinyHttpServer server;
        TinyHttpServer::Answer hangUp;
        hangUp.hangUp = true;
        server.answer(u"/hangup"_s, hangUp);
        TinyHttpServer::Answer error = html(titled);
        error.status = 500;
        server.answer(u"/error"_s, error);
        server.answer(u"/empty"_s, html(page({}, "<p>text</p>")));
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        QVERIFY(!previewOf(service, server.url(link)));
    }

    void otherSchemesAreNeverFetched() {
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        for (const QString &link : {u"file:///etc/hosts"_s, u"ftp://127.0.0.1/"_s, u"javascript:alert(1)"_s,
                                    u"http://user:secret@127.0.0.1/"_s, u"http:///nohost"_s})
            QVERIFY2(!QCoro::waitFor(service.preview(link)), qPrintable(link));
    }

    void sendsNoCookiesAndKeepsNone() {
        TinyHttpServer server;
        TinyHttpServer::Answer first = html(titled);
        first.extraHeaders = "Set-Cookie: tracker=1; Path=/\r\n";
        server.answer(u"/a"_s, first);
        server.answer(u"/b"_s, html(titled));
        QNetworkAccessManager network;
        // A cookie the client holds for that host from elsewhere.
        network.cookieJar()->setCookiesFromUrl({QNetworkCookie("session", "secret")}, server.url(u"/"_s));
        LinkPreviewService service(&network, {}, quick());
        QVERIFY(previewOf(service, server.url(u"/a"_s)));
        QVERIFY(previewOf(service, server.url(u"/b"_s)));
        QCOMPARE(server.heads().size(), 2);
        for (const QByteArray &head : server.heads())
            QVERIFY2(!head.toLower().contains("cookie:"), head.constData());
        const QList<QNetworkCookie> kept = network.cookieJar()->cookiesForUrl(server.url(u"/"_s));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().name(), QByteArray("session"));
    }

    void anAddressIsFetchedOnce() {
        TinyHttpServer server;
        server.answer(u"/p"_s, html(titled));
        QNetworkAccessManager network;
        LinkPreviewService service(&network, {}, quick());
        // Two asks while the first is under way share it; a later ask is answered from memory,
        // and so is a page that had nothing to show.
        auto first = service.preview(server.url(u"/p"_s).toString());
        auto second = service.preview(server.url(u"/p"_s).toString());
        QCOMPARE(QCoro::waitFor(first)->title, u"拍摄须知"_s);
        QCOMPARE(QCoro::waitFor(second)->title, u"拍摄须知"_s);
        QVERIFY(previewOf(service, server.url(u"/p"_s)));
        QCOMPARE(server.hits(u"/p"_s), 1);
        QVERIFY(!previewOf(service, server.url(u"/none"_s)));
        QVERIFY(!previewOf(service, server.url(u"/none"_s)));
        QCOMPARE(server.hits(u"/none"_s), 1);
    }

    void theCacheIsBounded() {
        TinyHttpServer server;
        for (const QString &path : {u"/1"_s, u"/2"_s, u"/3"_s})
            server.answer(path, html(titled));
        QNetworkAccessManager network;
        LinkPreviewService::Limits limits = quick();
        limits.cachedAddresses = 2;
        LinkPreviewService service(&network, {}, limits);
        for (const QString &path : {u"/1"_s, u"/2"_s, u"/3"_s, u"/1"_s})
            QVERIFY(previewOf(service, server.url(path)));
        QCOMPARE(server.hits(u"/1"_s), 2);
        QCOMPARE(server.hits(u"/3"_s), 1);
    }
};

TW_TEST_GUILESS_MAIN(LinkPreviewServiceTest)
#include "tst_linkPreviewService.moc"
