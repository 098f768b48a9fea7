#include "answerCopy.h"
#include "imagecache/imageByteSource.h"
#include "imagecache/imagePlaceholders.h"
#include "imagecache/networkImageCache.h"
#include "imagecache/networkImageSource.h"

#include "testEnvironment.h"
#include "tinyHttpServer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// A picture with four coloured quarters, so a crop or a squeeze can be told from the pixels.
QImage quarters(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage has undefined pixels, so the four rectangles must cover it all. The right and
    // lower parts take the remainder: a width of 75 splits into 37 and 38, leaving no stray
    // column.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

QByteArray encoded(const QImage &image, const char *format = "PNG") {
    QByteArray bytes;
    // The buffer lets the image writer fill a byte array as if it were a file. It writes straight
    // into bytes, so nothing has to be copied back.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A transport that records every address it was asked for.
class RecordingTransport : public QNetworkAccessManager {
public:
    QList<QUrl> requested;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override {
        requested << request.url();
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// A byte source that holds every fetch until the test releases it, answering the bytes set for
// its URL (nothing when none are set). It records the order of the fetches it was asked for.
class HeldByteSource : public QObject, public ImageByteSource {
    Q_OBJECT
public:
    explicit HeldByteSource(bool keepsCopies)
        : m_keepsCopies(keepsCopies) {}

    void answer(const QUrl &url, const QByteArray &bytes) { m_bytes.insert(url, bytes); }
    QList<QUrl> asked;
    void releaseAll() { emit released(); }

    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) override {
        asked.append(url);
        const std::optional<QByteArray> bytes =
            m_bytes.contains(url) ? std::optional<QByteArray>(m_bytes.value(url)) : std::nullopt;
        auto release = qCoro(this, &HeldByteSource::released);
        co_await release;
        co_return answerCopy(bytes);
    }
    bool keepsLocalCopies() const override { return m_keepsCopies; }

signals:
    void released();

private:
    bool m_keepsCopies;
    QHash<QUrl, QByteArray> m_bytes;
};

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

class ImageCacheTest : public QObject {
    Q_OBJECT

private slots:
    // For a crop the expected size is the box times the pixel ratio; for contain the smaller scale
    // wins. 800×400 in 200×150 has scales 0.25 and 0.375, giving 200×100. In "tall crop", 300×900
    // shrinks to 200×600 and the middle 150 rows are kept, so the quarters still meet at the
    // centre.
    void decodesAtDisplaySize_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("fit");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QColor>("topLeft");

        // A wide picture cropped into a 4:3 box loses its sides: the top-left pixel is still red.
        QTest::newRow("wide crop") << QSize(800, 300) << QSize(200, 150) << int(ImageFit::Crop) << 1.0
                                   << QSize(200, 150) << QColor(Qt::red);
        QTest::newRow("exact aspect") << QSize(400, 300) << QSize(200, 150) << int(ImageFit::Crop) << 1.0
                                      << QSize(200, 150) << QColor(Qt::red);
        QTest::newRow("tall crop") << QSize(300, 900) << QSize(200, 150) << int(ImageFit::Crop) << 1.0
                                   << QSize(200, 150) << QColor(Qt::red);
        QTest::newRow("small source fills box") << QSize(40, 30) << QSize(200, 150) << int(ImageFit::Crop)
                                                << 1.0 << QSize(200, 150) << QColor(Qt::red);
        QTest::newRow("contain keeps aspect") << QSize(800, 400) << QSize(200, 150) << int(ImageFit::Contain)
                                              << 1.0 << QSize(200, 100) << QColor(Qt::red);
        QTest::newRow("hi-dpi doubles pixels") << QSize(800, 600) << QSize(200, 150) << int(ImageFit::Crop)
                                               << 2.0 << QSize(400, 300) << QColor(Qt::red);
        QTest::newRow("no box keeps own size")
            << QSize(64, 48) << QSize() << int(ImageFit::Crop) << 1.0 << QSize(64, 48) << QColor(Qt::red);
    }
    void decodesAtDisplaySize() {
        QFETCH(QSize, source);
        QFETCH(QSize, box);
        QFETCH(int, fit);
        QFETCH(qreal, ratio);
        QFETCH(QSize, expected);
        QFETCH(QColor, topLeft);
        // PNG keeps the colours exactly and JPEG alters them a little. Running both covers two
        // decoders, and is one reason why the colour checks below allow a tolerance.
        for (const char *format : {"PNG", "JPG"}) {
            ImageRequest request{QUrl(u"http://x/a"_s), box, ImageFit(fit), false, ratio};
            const QImage image = ImageDecoding::decode(encoded(quarters(source), format), request);
            QCOMPARE(image.size(), expected);
            // The ratio travels with the image, so 400×300 pixels at 2.0 are drawn at 200×150.
            QCOMPARE(image.devicePixelRatio(), ratio);
            // Sampled two pixels in from the corner, away from the outermost edge.
            const QColor pixel = image.pixelColor(2, 2);
            QVERIFY2(qAbs(pixel.red() - topLeft.red()) < 40 && qAbs(pixel.green() - topLeft.green()) < 40,
                     qPrintable(pixel.name()));
            // The crop is centred: the middle of the result is where the four quarters meet.
            if (ImageFit(fit) == ImageFit::Crop && box.isValid()) {
                // The top right must be green. If the crop were anchored at the left, the 800×300
                // row would keep only the left 400 source columns, and this pixel would be red.
                // The row without a box is left out, because a default QSize is invalid.
                const QColor right = image.pixelColor(image.width() - 3, 2);
                QVERIFY2(right.green() > 200 && right.red() < 60, qPrintable(right.name()));
            }
        }
    }

    void circularAvatarsAreTransparentOutsideTheCircle() {
        ImageRequest request{QUrl(u"http://x/a"_s), QSize(28, 28), ImageFit::Crop, true};
        QCOMPARE(ImageDecoding::decode(encoded(quarters(QSize(400, 300))),
                                       {QUrl(), QSize(14, 14), ImageFit::Crop, true})
                     .size(),
                 QSize(14, 14));
        // The source has no alpha, so transparency can only come from the round mask. In a 28×28
        // result the corners lie about 19 pixels from the centre, outside the radius of 14.
        const QImage image = ImageDecoding::decode(encoded(quarters(QSize(90, 60))), request);
        QCOMPARE(image.size(), QSize(28, 28));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(27, 27)), 0);
        QCOMPARE(qAlpha(image.pixel(14, 14)), 255);
    }

    void bytesThatAreNoPictureDecodeToNothing() {
        ImageRequest request{QUrl(u"http://x/a"_s), QSize(20, 20)};
        QVERIFY(ImageDecoding::decode("<html>not found</html>", request).isNull());
        QVERIFY(ImageDecoding::decode(QByteArray(), request).isNull());
        // A truncated PNG is refused too, rather than shown half grey.
        QVERIFY(ImageDecoding::decode(encoded(quarters(QSize(50, 50))).left(40), request).isNull());
    }

    void concurrentAskersShareOneDownload() {
        TinyHttpServer server;
        server.answer(u"/cover.png"_s, {200, encoded(quarters(QSize(400, 300)))});
        QNetworkAccessManager transport;
        QTemporaryDir disk;
        NetworkImageCache cache(&transport, disk.path());
        QSignalSpy ready(&cache, &NetworkImageCache::imageReady);

        const QUrl url = server.url(u"/cover.png"_s);
        // The tasks start running when called, and no event loop turns between these three lines,
        // so no reply can arrive before all three are waiting. That overlap is what the test
        // needs.
        auto first = cache.load({url, QSize(200, 150)});
        auto second = cache.load({url, QSize(200, 150)});
        auto small = cache.load({url, QSize(14, 14), ImageFit::Crop, true});
        const QImage a = QCoro::waitFor(first);
        const QImage b = QCoro::waitFor(second);
        const QImage c = QCoro::waitFor(small);
        QCOMPARE(a.size(), QSize(200, 150));
        QCOMPARE(b.size(), QSize(200, 150));
        QCOMPARE(c.size(), QSize(14, 14));
        QCOMPARE(server.hits(u"/cover.png"_s), 1);
        QCOMPARE(cache.downloadsStarted(), 1);
        // The two equal requests share one decoded picture and one signal; the small round one
        // adds the second.
        QCOMPARE(ready.count(), 2); // one per decoded size

        // Now it is in memory: the painting path answers at once.
        QCOMPARE(cache.cached({url, QSize(200, 150)}).size(), QSize(200, 150));
        // Memory is looked up by size as well as address: a 200×150 picture in memory doesn't
        // answer for 100×75.
        QVERIFY(cache.cached({url, QSize(100, 75)}).isNull());
    }

    void diskCacheServesTheNextRunWithoutNetwork() {
        TinyHttpServer server;
        server.answer(u"/a/avatar.png"_s, {200, encoded(quarters(QSize(64, 64)))});
        QTemporaryDir disk;
        // A URL whose path tries to climb out of the folder still becomes a hashed file inside it.
        const QUrl url = server.url(u"/a/avatar.png?x=../../etc/passwd&token=secret"_s);
        {
            // The inner scope destroys the first cache and its memory, so only the folder carries
            // over to the second one.
            QNetworkAccessManager transport;
            NetworkImageCache cache(&transport, disk.path());
            QVERIFY(!QCoro::waitFor(cache.load({url, QSize(32, 32)})).isNull());
            // The file may appear only after the load has finished, so the check waits for it.
            QTRY_COMPARE(filesIn(disk.path()).size(), 1);
        }
        const QString name = filesIn(disk.path()).constFirst();
        QVERIFY2(QRegularExpression(u"^[0-9a-f]{64}\\.img$"_s).match(name).hasMatch(), qPrintable(name));

        QNetworkAccessManager transport;
        NetworkImageCache again(&transport, disk.path());
        // Asked for at 16×16 after being stored by a 32×32 load: the one file serves other sizes
        // too, with no second hit.
        const QImage image = QCoro::waitFor(again.load({url, QSize(16, 16)}));
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(server.totalHits(), 1);
        QCOMPARE(again.downloadsStarted(), 0);
    }

    void damagedDiskFileIsFetchedAgain() {
        TinyHttpServer server;
        server.answer(u"/p.png"_s, {200, encoded(quarters(QSize(64, 64)))});
        QTemporaryDir disk;
        QNetworkAccessManager transport;
        const QUrl url = server.url(u"/p.png"_s);
        {
            NetworkImageCache cache(&transport, disk.path());
            QVERIFY(!QCoro::waitFor(cache.load({url, QSize(32, 32)})).isNull());
            QTRY_COMPARE(filesIn(disk.path()).size(), 1);
        }
        const QString path = disk.path() + u'/' + filesIn(disk.path()).constFirst();
        QFile file(path);
        // Truncating leaves just the seven bytes of "garbage", under the same name the cache will
        // look up again.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("garbage");
        file.close();

        // A fresh cache has nothing in memory and must turn to the damaged file. The second hit
        // shows that undecodable bytes on disk count as a miss, not as a failed picture.
        NetworkImageCache cache(&transport, disk.path());
        QCOMPARE(QCoro::waitFor(cache.load({url, QSize(32, 32)})).size(), QSize(32, 32));
        QCOMPARE(server.hits(u"/p.png"_s), 2);
        // More than 100 bytes means the seven have been replaced by the new download. The write
        // may trail the load, hence the wait.
        QTRY_VERIFY(QFileInfo(path).size() > 100);
    }

    void memoryStaysWithinItsBound() {
        TinyHttpServer server;
        const QByteArray png = encoded(quarters(QSize(120, 120)));
        ImageCacheLimits limits;
        // Each decoded picture takes 100 × 100 × 4 = 40,000 bytes, so the bound is 200,000.
        // Counting the 120×120 sources at 57,600 each would leave room for only three.
        limits.memoryBytes = 100 * 100 * 4 * 5; // five 100×100 pictures
        QNetworkAccessManager transport;
        QTemporaryDir disk;
        NetworkImageCache cache(&transport, disk.path(), limits);
        QList<QUrl> urls;
        for (int i = 0; i < 20; ++i) {
            const QString path = u"/p%1.png"_s.arg(i);
            server.answer(path, {200, png});
            urls << server.url(path);
            QVERIFY(!QCoro::waitFor(cache.load({urls.last(), QSize(100, 100)})).isNull());
            // Checked after every load, so the bound must hold throughout and not just once the
            // loop is over.
            QVERIFY(cache.memoryBytes() <= limits.memoryBytes);
        }
        // Five pictures fill the bound exactly, so reaching it is allowed. The other fifteen have
        // been evicted, the first one among them.
        QCOMPARE(cache.memoryCount(), 5);
        QVERIFY(!cache.cached({urls.last(), QSize(100, 100)}).isNull());
        QVERIFY(cache.cached({urls.first(), QSize(100, 100)}).isNull());
        // An evicted picture comes back from disk, not from the network.
        QVERIFY(!QCoro::waitFor(cache.load({urls.first(), QSize(100, 100)})).isNull());
        QCOMPARE(server.hits(u"/p0.png"_s), 1);
    }

    void diskStaysWithinItsBound() {
        TinyHttpServer server;
        ImageCacheLimits limits;
        QNetworkAccessManager transport;
        QTemporaryDir disk;
        const QByteArray bmp = encoded(quarters(QSize(100, 100)), "BMP"); // ~40 KB, incompressible size
        // Room for four of the twelve files. BMP is written uncompressed here and every body is
        // the same, so the limit is a whole number of files.
        limits.diskBytes = bmp.size() * 4;
        NetworkImageCache cache(&transport, disk.path(), limits);
        for (int i = 0; i < 12; ++i) {
            const QString path = u"/b%1.bmp"_s.arg(i);
            server.answer(path, {200, bmp});
            QVERIFY(!QCoro::waitFor(cache.load({server.url(path), QSize(10, 10)})).isNull());
            // Runs the event loop for a moment and spaces the downloads out in time.
            QTest::qWait(5);
        }
        // Adds up the real files, independently of any figure the cache keeps itself.
        auto folderBytes = [&] {
            qint64 total = 0;
            for (const QFileInfo &info : QDir(disk.path()).entryInfoList(QDir::Files))
                total += info.size();
            return total;
        };
        // Trimming may finish after the last load, so the folder is given time to shrink.
        QTRY_VERIFY2(folderBytes() <= limits.diskBytes, qPrintable(QString::number(folderBytes())));
        // Rules out meeting the bound by emptying the folder altogether.
        QVERIFY(folderBytes() > 0);
    }

    void failuresYieldNoPictureAndAreNotRetriedAtOnce_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<qint64>("maxBytes");
        QTest::newRow("not found") << 404 << QByteArray("missing") << false << qint64(1 << 20);
        // The body is a perfectly good picture, so only the status can make this row fail.
        QTest::newRow("server error") << 500 << encoded(quarters(QSize(20, 20))) << false << qint64(1 << 20);
        QTest::newRow("not a picture") << 200 << QByteArray("<html>oops</html>") << false << qint64(1 << 20);
        QTest::newRow("connection dropped") << 200 << QByteArray() << true << qint64(1 << 20);
        // At 300×300 the uncompressed picture is far larger than the 4096 bytes allowed, so the
        // row fails on size although the picture itself is valid.
        QTest::newRow("too big") << 200 << encoded(quarters(QSize(300, 300)), "BMP") << false << qint64(4096);
    }
    void failuresYieldNoPictureAndAreNotRetriedAtOnce() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hangUp);
        QFETCH(qint64, maxBytes);
        TinyHttpServer server;
        server.answer(u"/bad"_s, {status, body, hangUp});
        ImageCacheLimits limits;
        limits.maxDownloadBytes = maxBytes;
        QNetworkAccessManager transport;
        QTemporaryDir disk;
        NetworkImageCache cache(&transport, disk.path(), limits);
        QSignalSpy failed(&cache, &NetworkImageCache::imageFailed);
        const QUrl url = server.url(u"/bad"_s);

        QVERIFY(QCoro::waitFor(cache.load({url, QSize(20, 20)})).isNull());
        QCOMPARE(failed.count(), 1);
        QVERIFY(cache.hasFailed(url));
        QVERIFY(filesIn(disk.path()).isEmpty());
        // Read from the server, not taken to be 1, because the network layer may itself repeat a
        // request whose connection was dropped. Only hits added after this point would count as a
        // retry.
        const int hits = server.hits(u"/bad"_s);
        // Both ways in must respect the recorded failure: the painting path and an awaited load
        // each give a null image without asking the server.
        QVERIFY(cache.imageOrRequest({url, QSize(20, 20)}).isNull());
        QVERIFY(QCoro::waitFor(cache.load({url, QSize(20, 20)})).isNull());
        QCOMPARE(server.hits(u"/bad"_s), hits);
    }

    // Addresses come from other users (avatars, posts): only web addresses are fetched, also at the
    // end of a redirect.
    void onlyWebAddressesAreFetched_data() {
        // "{file}": a local file holding a picture; "{server}": the test server.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<int>("requests"); // how many addresses reach the transport
        QTest::newRow("local file") << u"file://{file}"_s << false << 0;
        QTest::newRow("data address") << u"data:image/png;base64,{base64}"_s << false << 0;
        QTest::newRow("other scheme") << u"ftp://127.0.0.1/picture.png"_s << false << 0;
        QTest::newRow("plain http elsewhere") << u"http://192.0.2.1/picture.png"_s << false << 0;
        QTest::newRow("redirect to a local file") << u"{server}/to-file"_s << false << 1;
        QTest::newRow("loopback http") << u"{server}/picture"_s << true << 1;
        QTest::newRow("loopback http, redirected") << u"{server}/to-picture"_s << true << 2;
    }
    void onlyWebAddressesAreFetched() {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        QFETCH(int, requests);
        const QByteArray picture = encoded(quarters(QSize(20, 20)));
        QTemporaryDir dir;
        const QString file = dir.filePath(u"picture.png"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
        out.close();
        TinyHttpServer server;
        server.answer(u"/picture"_s, {200, picture});
        server.answer(u"/to-file"_s, {302, {}, false, "file://" + file.toUtf8()});
        server.answer(u"/to-picture"_s, {302, {}, false, "/picture"});
        address.replace(u"{file}"_s, file)
            .replace(u"{base64}"_s, QString::fromLatin1(picture.toBase64()))
            .replace(u"{server}"_s, server.url(QString()).toString());
        RecordingTransport transport;
        NetworkImageSource source(&transport, 1 << 20, 5000);
        const std::optional<QByteArray> bytes = QCoro::waitFor(source.fetch(QUrl(address)));
        QCOMPARE(bytes.has_value(), fetched);
        QCOMPARE(transport.requested.size(), requests);
        if (fetched)
            QCOMPARE(*bytes, picture);
    }

    void failedUrlIsRetriedAfterItsWait() {
        TinyHttpServer server;
        server.answer(u"/later.png"_s, {503, "busy"});
        ImageCacheLimits limits;
        limits.failureRetryMs = 50;
        QNetworkAccessManager transport;
        QTemporaryDir disk;
        NetworkImageCache cache(&transport, disk.path(), limits);
        const QUrl url = server.url(u"/later.png"_s);
        QVERIFY(QCoro::waitFor(cache.load({url, QSize(20, 20)})).isNull());
        server.answer(u"/later.png"_s, {200, encoded(quarters(QSize(40, 40)))});
        // 80 ms is comfortably past the 50 ms wait. The good answer is already in place, so the
        // next request can succeed.
        QTest::qWait(80);
        // Time alone clears the failure; no new load is needed first.
        QVERIFY(!cache.hasFailed(url));
        QCOMPARE(QCoro::waitFor(cache.load({url, QSize(20, 20)})).size(), QSize(20, 20));
    }

    void imageOrRequestLoadsInTheBackgroundAndTellsTheView() {
        TinyHttpServer server;
        server.answer(u"/v.png"_s, {200, encoded(quarters(QSize(60, 60)))});
        QNetworkAccessManager transport;
        QTemporaryDir disk;
        NetworkImageCache cache(&transport, disk.path());
        QSignalSpy ready(&cache, &NetworkImageCache::imageReady);
        const ImageRequest request{server.url(u"/v.png"_s), QSize(30, 30)};
        // Nothing runs the event loop between these calls, so all five find no picture. They stand
        // for repeated repaints, which must lead to one download and one signal.
        for (int paint = 0; paint < 5; ++paint)
            QVERIFY(cache.imageOrRequest(request).isNull());
        QTRY_COMPARE(ready.count(), 1);
        // The signal's first argument is the address, which lets a view find what to repaint.
        QCOMPARE(ready.constFirst().constFirst().toUrl(), request.url);
        QCOMPARE(cache.imageOrRequest(request).size(), QSize(30, 30));
        QCOMPARE(server.hits(u"/v.png"_s), 1);
    }

    void ownSourceIsAskedOnceForConcurrentAsks() {
        auto owned = std::make_unique<HeldByteSource>(true);
        HeldByteSource &source = *owned;
        const QUrl url(u"clouddisk:/apps/Tarnwick/1_A/压缩/未处理原图/IMG_1.jpg?fs_id=7"_s);
        source.answer(url, encoded(quarters(QSize(400, 300)), "JPG"));
        QTemporaryDir disk;
        NetworkImageCache cache(std::move(owned), disk.path());
        QSignalSpy ready(&cache, &NetworkImageCache::imageReady);

        // Two cells of one size and a bigger preview, all before the bytes are there.
        QVERIFY(cache.imageOrRequest({url, QSize(100, 75)}).isNull());
        QVERIFY(cache.imageOrRequest({url, QSize(100, 75)}).isNull());
        auto preview = cache.load({url, QSize(200, 200), ImageFit::Contain});
        QCOMPARE(source.asked.size(), 1);
        source.releaseAll();
        QCOMPARE(QCoro::waitFor(preview).size(), QSize(200, 150));
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(cache.cached({url, QSize(100, 75)}).size(), QSize(100, 75));
        QCOMPARE(source.asked.size(), 1);
        QCOMPARE(cache.downloadsStarted(), 1);
    }

    void ownSourceBytesGoToDiskUnlessItKeepsCopies_data() {
        QTest::addColumn<bool>("keepsCopies");
        QTest::newRow("source keeps the copies") << true;
        QTest::newRow("cache keeps a copy") << false;
    }
    void ownSourceBytesGoToDiskUnlessItKeepsCopies() {
        QFETCH(bool, keepsCopies);
        const QUrl url(u"clouddisk:/apps/Tarnwick/2_B/a.png?fs_id=8"_s);
        const QByteArray png = encoded(quarters(QSize(60, 60)));
        QTemporaryDir disk;
        {
            auto owned = std::make_unique<HeldByteSource>(keepsCopies);
            owned->answer(url, png);
            HeldByteSource &source = *owned;
            NetworkImageCache cache(std::move(owned), disk.path());
            auto task = cache.load({url, QSize(30, 30)});
            QTRY_COMPARE(source.asked.size(), 1);
            source.releaseAll();
            QCOMPARE(QCoro::waitFor(task).size(), QSize(30, 30));
            if (!keepsCopies)
                QTRY_COMPARE(filesIn(disk.path()).size(), 1);
        }
        QTest::qWait(20);
        QCOMPARE(filesIn(disk.path()).size(), keepsCopies ? 0 : 1);

        // The next run: from the cache's folder, or from the source again.
        auto owned = std::make_unique<HeldByteSource>(keepsCopies);
        owned->answer(url, png);
        HeldByteSource &source = *owned;
        NetworkImageCache again(std::move(owned), disk.path());
        auto task = again.load({url, QSize(20, 20)});
        if (keepsCopies) {
            QTRY_COMPARE(source.asked.size(), 1);
            source.releaseAll();
        }
        QCOMPARE(QCoro::waitFor(task).size(), QSize(20, 20));
        QCOMPARE(source.asked.size(), keepsCopies ? 1 : 0);
    }

    void ownSourceFailureIsRememberedAndTold_data() {
        QTest::addColumn<bool>("hasBytes");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing") << false << QByteArray();
        QTest::newRow("no picture") << true << QByteArray("<html>gone</html>");
    }
    void ownSourceFailureIsRememberedAndTold() {
        QFETCH(bool, hasBytes);
        QFETCH(QByteArray, bytes);
        auto owned = std::make_unique<HeldByteSource>(true);
        HeldByteSource &source = *owned;
        const QUrl url(u"clouddisk:/apps/Tarnwick/gone.jpg?fs_id=9"_s);
        if (hasBytes)
            source.answer(url, bytes);
        QTemporaryDir disk;
        NetworkImageCache cache(std::move(owned), disk.path());
        QSignalSpy failed(&cache, &NetworkImageCache::imageFailed);
        QVERIFY(cache.imageOrRequest({url, QSize(50, 50)}).isNull());
        source.releaseAll();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(cache.hasFailed(url));
        QVERIFY(cache.imageOrRequest({url, QSize(50, 50)}).isNull());
        QCOMPARE(source.asked.size(), 1);
    }

    // Fast scrolling over many cells: with one load at a time, the cells asked last (on screen)
    // load first, and of more than the waiting bound the longest unasked are dropped.
    void viewRequestsBeyondTheLimitWaitNewestFirst() {
        auto owned = std::make_unique<HeldByteSource>(true);
        HeldByteSource &source = *owned;
        const QByteArray png = encoded(quarters(QSize(40, 40)));
        QList<QUrl> urls;
        for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}) {
            urls << QUrl(u"clouddisk:/apps/Tarnwick/"_s + name + u".png?fs_id=1"_s);
            source.answer(urls.last(), png);
        }
        ImageCacheLimits limits;
        limits.concurrentLoads = 1;
        limits.maxWaiting = 3;
        QTemporaryDir disk;
        NetworkImageCache cache(std::move(owned), disk.path(), limits);
        const auto ask = [&](int i) { return cache.imageOrRequest({urls.at(i), QSize(20, 20)}); };

        for (int i = 0; i < 6; ++i) // a starts; of b…f the three asked last wait
            QVERIFY(ask(i).isNull());
        QVERIFY(ask(2).isNull()); // c is painted again: on screen
        QCOMPARE(cache.requestsWaiting(), 3);
        for (int round = 0; round < 4; ++round) {
            const qsizetype before = source.asked.size();
            source.releaseAll();
            if (round < 3)
                QTRY_COMPARE(source.asked.size(), before + 1);
        }
        QTRY_COMPARE(cache.memoryCount(), 4);
        QCOMPARE(source.asked, (QList<QUrl>{urls[0], urls[2], urls[5], urls[4]}));
        QCOMPARE(cache.requestsWaiting(), 0);
        // The dropped cell asks again when it is painted again.
        QVERIFY(ask(1).isNull());
        QTRY_COMPARE(source.asked.size(), 5);
        source.releaseAll();
        QTRY_VERIFY(!ask(1).isNull());
    }

    void placeholdersHaveTheAskedSize() {
        for (PlaceholderKind kind :
             {PlaceholderKind::Picture, PlaceholderKind::Avatar, PlaceholderKind::Broken}) {
            // The size is given in logical units: 200×150 at ratio 2.0 makes 400×300 pixels.
            const QImage image = ImagePlaceholders::placeholder(kind, QSize(200, 150), 2.0);
            QCOMPARE(image.size(), QSize(400, 300));
            QCOMPARE(image.devicePixelRatio(), 2.0);
        }
        // The avatar placeholder is round: its corner is transparent.
        QCOMPARE(qAlpha(ImagePlaceholders::placeholder(PlaceholderKind::Avatar, QSize(14, 14)).pixel(0, 0)),
                 0);
    }
};

TW_TEST_GUILESS_MAIN(ImageCacheTest)
#include "tst_imagecache.moc"
