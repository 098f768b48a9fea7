// The bucket path end to end against a real sandbox: temporary credentials, signed public-read
// uploads, anonymous reads, refusals, renewal of expired credentials, the watermarked download and
// the storage usage.

#include "tst_orders_client.h"

#include "oss/ossClient.h"
#include "provider/common/appEvents.h"
#include "provider/file/filePageState.h"
#include "services/cloudSpace/creditManager.h"
#include "services/download/downloadWithWatermarkServe.h"
#include "services/oss/ossUploadService.h"
#include "services/settings/deploymentSettings.h"
#include "services/upload/imageUploader.h"

#include "testEnvironment.h"

#include <QCoro/QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {

QImage photoLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] =
                qRgb((x * 255 / size.width()) & 0xff, (y * 255 / size.height()) & 0xff, ((x + y) / 4) & 0xff);
    }
    return image;
}

int brightPixels(const QImage &image, const QRect &area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 150)
                ++count;
    return count;
}

} // namespace

class OssTest : public QObject {
    Q_OBJECT

    SandboxProcess m_sandbox;
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;

    QByteArray anonymousGet(const QString &url, int *status) {
        QNetworkRequest request{QUrl(url)};
        request.setSslConfiguration(m_sandbox.tlsTrustingSandbox());
        QNetworkReply *reply = m_network.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    QString writePicture(const QString &name, const QImage &image) {
        const QString path = m_dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    void setCredentialLifetime(int seconds) {
        QVERIFY(
            sandboxPost(m_sandbox, u"/sandbox/oss/settings"_s, {{u"credentialLifetimeSeconds"_s, seconds}}));
    }

private slots:
    void initTestCase() {
        QVERIFY(OrdersTestClient::connect(m_sandbox));
        signIn(m_sandbox, demoSeller);
    }

    void init() {
        OSSUploadService::shared().reset();
        m_sandbox.setClockOffset(0);
        setCredentialLifetime(3600);
        m_sandbox.clearRequests();
    }

    void uploadsPublicReadAndReadsAnonymously() {
        const QString file = writePicture(u"IMG_2000.jpg"_s, photoLike({2000, 1500}));
        QList<std::pair<qint64, qint64>> progress;
        const std::optional<UploadUrlsModel> urls = QCoro::waitFor(
            ImageUploader::uploadHighDefiAndCompressedImages(file, [&](qint64 sent, qint64 total) {
                progress.append({sent, total});
            }));
        QVERIFY(urls);
        QVERIFY(urls->highDefiUrl != urls->compressedUrl);
        QVERIFY(urls->highDefiUrl.startsWith(DeploymentSettings::ossPublicBaseUrl().toString() +
                                             u"resource/uploads/"_s));

        int status = 0;
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(anonymousGet(urls->highDefiUrl, &status), original.readAll());
        QCOMPARE(status, 200);
        const QImage compressed = QImage::fromData(anonymousGet(urls->compressedUrl, &status));
        QCOMPARE(status, 200);
        QCOMPARE(compressed.size(), QSize(1440, 1080));

        // Progress counts both bodies and ends at the total.
        QVERIFY(!progress.isEmpty());
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first >= progress[i - 1].first);
        QCOMPARE(progress.last().first, progress.last().second);
        QVERIFY(progress.last().second > original.size());

        // The seller's own objects (the demo data keeps pictures of its own in the bucket too).
        QJsonArray objects;
        for (const QJsonValue &object : m_sandbox.state()
                                            .value(u"modules"_s)
                                            .toObject()
                                            .value(u"oss"_s)
                                            .toObject()
                                            .value(u"objects"_s)
                                            .toArray())
            if (object.toObject().value(u"userId"_s).toInteger() == demoSeller)
                objects.append(object);
        QCOMPARE(objects.size(), 2);
        for (const QJsonValue &object : objects)
            QCOMPARE(object.toObject().value(u"acl"_s).toString(), u"public-read"_s);

        // The usage counts what the user stored.
        const std::optional<CloudSpaceInfoData> usage = QCoro::waitFor(CreditManager::getUserCloudSpace());
        QVERIFY(usage);
        QCOMPARE(usage->totalSpaceSize, progress.last().second);
        QCOMPARE(usage->spaceDetail.size(), 2);
    }

    // The file page's one-file upload ends with the backend's record of the picture, outside any
    // order, with the picture's real size and orientation.
    void filePageUploadIsRecorded() {
        const QString file = writePicture(u"portrait.jpg"_s, photoLike({900, 1600}));
        AppEvents events;
        FilePageState state(events);
        QVERIFY(QCoro::waitFor(state.uploadFile(file)));
        const QJsonArray logs = m_sandbox.state()
                                    .value(u"modules"_s)
                                    .toObject()
                                    .value(u"orders"_s)
                                    .toObject()
                                    .value(u"originalPicLogs"_s)
                                    .toArray();
        QVERIFY(!logs.isEmpty());
        const QJsonObject log = logs.last().toObject();
        QCOMPARE(log.value(u"orderId"_s).toInteger(), 0);
        QCOMPARE(log.value(u"userId"_s).toInteger(), demoSeller);
        QCOMPARE(log.value(u"name"_s).toString(), u"portrait.jpg"_s);
        QCOMPARE(log.value(u"size"_s).toInteger(), QFileInfo(file).size() / 1024);
        QCOMPARE(log.value(u"width"_s).toInteger(), 900);
        QCOMPARE(log.value(u"height"_s).toInteger(), 1600);
        QCOMPARE(log.value(u"uploadPlatform"_s).toInteger(), 1);
        QCOMPARE(log.value(u"count"_s).toInteger(), 1);
    }

    // Needs no compressed copy: the same file goes up twice under the same key.
    void smallPictureGivesTheSameUrlTwice() {
        const QString file = writePicture(u"square.jpg"_s, photoLike({1080, 1080}));
        const std::optional<UploadUrlsModel> urls =
            QCoro::waitFor(ImageUploader::uploadHighDefiAndCompressedImages(file));
        QVERIFY(urls);
        QCOMPARE(urls->compressedUrl, urls->highDefiUrl);
        QVERIFY(!QDir(m_dir.filePath(u"压缩"_s)).exists() ||
                QDir(m_dir.filePath(u"压缩"_s)).entryList({u"square*"_s}).isEmpty());
    }

    void unknownObjectAndWrongSignatureAreRefused() {
        int status = 0;
        const QByteArray missing =
            anonymousGet(DeploymentSettings::ossPublicBaseUrl().toString() + u"resource/none.jpg"_s, &status);
        QCOMPARE(status, 404);
        QVERIFY(missing.contains("<Code>NoSuchKey</Code>"));

        const std::optional<OssAuthData> auth = QCoro::waitFor(OSSUploadService::shared()._authGetter());
        QVERIFY(auth);
        oss::Endpoints endpoints{DeploymentSettings::ossEndpoint(), DeploymentSettings::ossBucket(),
                                 DeploymentSettings::ossPublicBaseUrl(),
                                 DeploymentSettings::extraCaCertificates()};
        const QString file = writePicture(u"refused.jpg"_s, photoLike({200, 100}));

        struct Case {
            oss::Credentials credentials;
            QString code;
        };
        const QList<Case> cases{
            {{auth->accessKeyId, auth->accessKeySecret + u'x', auth->securityToken},
             u"SignatureDoesNotMatch"_s},
            {{u"STS.unknown"_s, auth->accessKeySecret, auth->securityToken}, u"InvalidAccessKeyId"_s},
            {{auth->accessKeyId, auth->accessKeySecret, u"forged"_s}, u"InvalidSecurityToken"_s},
        };
        for (const Case &refused : cases) {
            oss::Client client(endpoints, refused.credentials);
            const oss::Result<QUrl> result =
                QCoro::waitFor(client.putObject(u"resource/refused.jpg"_s, file));
            QVERIFY(!result);
            QCOMPARE(result.failure().kind, oss::FailureKind::HttpStatus);
            QCOMPARE(result.failure().httpStatus, 403);
            QCOMPARE(result.failure().code, refused.code);
        }
        anonymousGet(DeploymentSettings::ossPublicBaseUrl().toString() + u"resource/refused.jpg"_s, &status);
        QCOMPARE(status, 404);

        // Expired: the service's own code, told apart so the caller can renew.
        setCredentialLifetime(1);
        const std::optional<OssAuthData> shortLived =
            QCoro::waitFor(OSSUploadService::shared()._authGetter());
        QVERIFY(shortLived);
        m_sandbox.setClockOffset(5'000);
        oss::Client client(endpoints,
                           {shortLived->accessKeyId, shortLived->accessKeySecret, shortLived->securityToken});
        const oss::Result<QUrl> expired = QCoro::waitFor(client.putObject(u"resource/late.jpg"_s, file));
        QCOMPARE(expired.failure().kind, oss::FailureKind::ExpiredCredentials);
        QCOMPARE(expired.failure().code, u"SecurityTokenExpired"_s);
    }

    // Credentials that run out between two uploads of a batch (well before the 55 minutes) are
    // fetched again and the upload goes through.
    void credentialsExpiredMidBatchAreRenewed() {
        setCredentialLifetime(30);
        const QString first = writePicture(u"batch-1.jpg"_s, photoLike({300, 200}));
        const QString second = writePicture(u"batch-2.jpg"_s, photoLike({300, 200}));
        QVERIFY(QCoro::waitFor(OSSUploadService::shared().uploadImage(first)));
        QCOMPARE(m_sandbox.requests(u"/mobileapp/common/aliupload/get_oss_auth"_s).size(), 1);

        m_sandbox.setClockOffset(60'000);
        const std::optional<QString> url = QCoro::waitFor(OSSUploadService::shared().uploadImage(second));
        QVERIFY(url);
        QCOMPARE(m_sandbox.requests(u"/mobileapp/common/aliupload/get_oss_auth"_s).size(), 2);
        int status = 0;
        anonymousGet(*url, &status);
        QCOMPARE(status, 200);
    }

    void downloadCarriesTextAndSellerWatermark() {
        QImage plain(1200, 900, QImage::Format_RGB32);
        plain.fill(QColor(40, 40, 40));
        const QString file = writePicture(u"dark.jpg"_s, plain);
        const std::optional<QString> url = QCoro::waitFor(OSSUploadService::shared().uploadImage(file));
        QVERIFY(url);

        const QString savePath = m_dir.filePath(u"saved/dark.jpg"_s);
        qint64 lastReceived = 0;
        qint64 lastTotal = -1;
        const bool saved = QCoro::waitFor(DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            [&](qint64 received, qint64 total) {
                lastReceived = received;
                lastTotal = total;
            },
            QUrl(*url), savePath, demoSeller));
        QVERIFY(saved);
        QCOMPARE(lastReceived, lastTotal);

        const std::optional<QJsonObject> request = m_sandbox.lastRequest(QUrl(*url).path());
        QVERIFY(request);
        QVERIFY(request->value(u"query"_s).toString().contains(u"type_d3F5LXplbmhlaQ"_s));

        QFile savedFile(savePath);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        QVERIFY(savedFile.peek(4) == "\x89PNG");
        const QImage image(savePath);
        QCOMPARE(image.size(), QSize(1200, 900));
        // The text at the bottom right (30 from the right, 20 from the bottom, white).
        QVERIFY(brightPixels(image, QRect(900, 820, 270, 60)) > 100);
        // The seller's mark: 200 x 100 centred 10 above the bottom.
        QVERIFY(brightPixels(image, QRect(500, 790, 200, 100)) > 100);
        // Elsewhere the picture is as it was.
        QCOMPARE(brightPixels(image, QRect(0, 0, 1200, 700)), 0);
        QVERIFY(QDir(m_dir.filePath(u"saved"_s)).entryList(QDir::Files | QDir::Hidden).size() == 1);
    }

    void shortBodyIsNeverSaved() {
        const QString file = writePicture(u"short.jpg"_s, photoLike({800, 600}));
        const std::optional<QString> url = QCoro::waitFor(OSSUploadService::shared().uploadImage(file));
        QVERIFY(url);
        QVERIFY(m_sandbox.setFault(QUrl(*url).path(), {{u"truncate"_s, true}, {u"times"_s, 1}}));
        const QString savePath = m_dir.filePath(u"short-saved.jpg"_s);
        QVERIFY(!QCoro::waitFor(DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            {}, QUrl(*url), savePath, demoSeller)));
        QVERIFY(!QFile::exists(savePath));
        m_sandbox.clearFaults();
    }

    void serverNamesStayInsideTheFolder_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("dot segments") << u"https://127.0.0.1/b/..%2F..%2Fx.jpg"_s << u"x.jpg"_s;
        QTest::newRow("backslashes") << u"https://127.0.0.1/b/..%5C..%5Cx.jpg"_s << u"x.jpg"_s;
        QTest::newRow("plain") << u"https://127.0.0.1/b/resource/IMG_1.jpg"_s << u"IMG_1.jpg"_s;
    }
    void serverNamesStayInsideTheFolder() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        const QString folder = m_dir.filePath(u"inside"_s);
        QCOMPARE(DownloadWithWatermarkServe::savePathFor(folder, QUrl(url)), folder + u'/' + name);
    }
};

TW_TEST_GUILESS_MAIN(OssTest)
#include "tst_oss.moc"
