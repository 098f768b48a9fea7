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
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {

// Red rises from left to right, green from top to bottom, and blue repeats along the diagonal. The
// same size gives the same pixels every time. At x = 1999 of a width of 2000, red is 1999 * 255 /
// 2000 = 254, and at the bottom right of 2000 x 1500 blue is 3498 / 4 = 874, which the mask wraps
// to 106.
QImage photoLike(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Writing whole QRgb values through this pointer relies on the 32 bits per pixel of
        // Format_RGB32; another format would need another element type.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] =
                qRgb((x * 255 / size.width()) & 0xff, (y * 255 / size.height()) & 0xff, ((x + y) / 4) & 0xff);
    }
    return image;
}

// The loops include bottom() and right(), because QRect defines them as the last row and column
// inside the area. The area must lie within the image, since pixel() has no meaningful answer
// outside it.
int brightPixels(const QImage &image, const QRect &area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 150)
                ++count;
    return count;
}

// A signed bucket request written apart from the client's signer: the header form with either
// Date or x-oss-date, or the query-signed link.
struct BucketKeys {
    QString id;
    QString secret;
    QString token;
    // Ends with a slash, so a file name can be appended to it directly.
    QString prefix;
};

enum class Signing { DateHeader, OssDateHeader, Query };

// The message comes first and the key second in this Qt call. The raw 20-byte digest is encoded,
// not its hex form, which gives 28 characters.
QByteArray hmacSha1Base64(const QString &secret, const QByteArray &text) {
    return QMessageAuthenticationCode::hash(text, secret.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

// The text that is signed must match byte for byte what the request then carries, so each value is
// built once and used in both places. expiresSeconds is an absolute time in seconds since the
// epoch and matters only for Signing::Query. A non-empty secretUsed replaces the secret in the
// signature alone; the id and token stay real, so a refusal comes from the signature.
QNetworkRequest signedRequest(const QByteArray &verb, const QString &base, const QString &bucket,
                              const QString &key, const BucketKeys &keys, Signing signing,
                              qint64 expiresSeconds = 0, const QString &secretUsed = {}) {
    const QString secret = secretUsed.isEmpty() ? keys.secret : secretUsed;
    // Empty for a GET, which still leaves its own empty line in the signed text.
    const QByteArray contentType = verb == "PUT" ? "image/jpeg" : "";
    QUrl url(base + key);
    QNetworkRequest request;
    if (signing == Signing::Query) {
        const QByteArray expires = QByteArray::number(expiresSeconds);
        // The expiry takes the place that the date has in the header form. The token is signed raw
        // here, as part of the resource, although the link carries it percent-encoded.
        const QByteArray text = verb + "\n\n" + contentType + "\n" + expires + "\n/" + bucket.toUtf8() + '/' +
                                key.toUtf8() + "?security-token=" + keys.token.toUtf8();
        QUrlQuery query;
        query.addQueryItem(u"OSSAccessKeyId"_s, keys.id);
        query.addQueryItem(u"Expires"_s, QString::fromLatin1(expires));
        // Base64 can contain '+', '/' and '='. QUrlQuery leaves a '+' as it is, and a server may
        // read that as a space, so the value is encoded beforehand; QUrlQuery keeps the resulting
        // %2B unchanged.
        query.addQueryItem(u"Signature"_s, QString::fromLatin1(QUrl::toPercentEncoding(
                                               QString::fromLatin1(hmacSha1Base64(secret, text)))));
        query.addQueryItem(u"security-token"_s, QString::fromLatin1(QUrl::toPercentEncoding(keys.token)));
        url.setQuery(query);
        request.setUrl(url);
    } else {
        // The C locale keeps the day and month names English on any machine, and the time is taken
        // in UTC to agree with the GMT suffix.
        const QByteArray date = QLocale::c()
                                    .toString(QDateTime::currentDateTimeUtc(), u"ddd, dd MMM yyyy hh:mm:ss"_s)
                                    .toLatin1() +
                                " GMT";
        // The date stands in its usual line in both header forms. The x-oss-date form signs it a
        // second time as a header line, placed before x-oss-security-token because these lines go
        // in order of header name.
        QByteArray text = verb + "\n\n" + contentType + "\n" + date + "\n";
        if (signing == Signing::OssDateHeader)
            text += "x-oss-date:" + date + "\n";
        text += "x-oss-security-token:" + keys.token.toUtf8() + "\n/" + bucket.toUtf8() + '/' + key.toUtf8();
        request.setUrl(url);
        request.setRawHeader(signing == Signing::OssDateHeader ? "x-oss-date" : "Date", date);
        request.setRawHeader("x-oss-security-token", keys.token.toUtf8());
        request.setRawHeader("Authorization", "OSS " + keys.id.toUtf8() + ':' + hmacSha1Base64(secret, text));
    }
    // The type is part of the signed text, so it has to be sent exactly as signed.
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    return request;
}

} // namespace

// All tests share one sandbox, one folder and one network manager. init() puts back the
// credentials, the clock and the request log, but has no step that removes stored objects or
// files, so tests use picture names of their own.
class OssTest : public QObject {
    Q_OBJECT

    SandboxProcess m_sandbox;
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;

    // Sends no credentials, so it succeeds only for objects that anyone may read. It runs the
    // event loop until the reply ends. The body of an error answer is returned too, and the status
    // is 0 if no HTTP answer came at all.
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

    // Doesn't create folders: the name must lead into one that exists. A second picture with the
    // same name replaces the first.
    QString writePicture(const QString &name, const QImage &image) {
        const QString path = m_dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    // Call it before fetching the credentials that should have this lifetime. A failing QVERIFY
    // leaves only this helper, not the test that called it, though the test is still marked as
    // failed.
    void setCredentialLifetime(int seconds) {
        QVERIFY(
            sandboxPost(m_sandbox, u"/sandbox/oss/settings"_s, {{u"credentialLifetimeSeconds"_s, seconds}}));
    }

    // Switches to the user, resets the upload service after the switch and asks it for
    // credentials. The seller is signed in again before the result is examined, so even a failed
    // fetch leaves the seller as the current user. On failure all the fields are empty.
    BucketKeys keysOf(qint64 userId) {
        signIn(m_sandbox, userId);
        OSSUploadService::shared().reset();
        const std::optional<OssAuthData> auth = QCoro::waitFor(OSSUploadService::shared()._authGetter());
        signIn(m_sandbox, demoSeller);
        if (!auth)
            return {};
        // The order follows the fields of BucketKeys. All four are strings, so a swapped pair
        // would still compile.
        return {auth->accessKeyId, auth->accessKeySecret, auth->securityToken, auth->keyPrefix};
    }

    // The status and body of a signed request.
    std::pair<int, QByteArray> send(const QByteArray &verb, QNetworkRequest request,
                                    const QByteArray &body = {}) {
        // The request is taken by value so that the TLS settings can be added here. The verb must
        // be the one the request was signed with; anything but PUT goes out as a GET and drops the
        // body.
        request.setSslConfiguration(m_sandbox.tlsTrustingSandbox());
        QNetworkReply *reply = verb == "PUT" ? m_network.put(request, body) : m_network.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return {status, answer};
    }

    // Keys are appended without a separator, so the configured address has to end with a slash.
    QString base() const { return DeploymentSettings::ossPublicBaseUrl().toString(); }

private slots:
    // If this fails, Qt Test skips every test of the class. The tests take the seller to be signed
    // in from here on, which is why keysOf() restores that user.
    void initTestCase() {
        QVERIFY(OrdersTestClient::connect(m_sandbox));
        signIn(m_sandbox, demoSeller);
    }

    // Runs before each test and each data row, undoing the short lifetimes and shifted clocks that
    // tests leave behind. The request log is cleared last, so whatever the lines above sent is
    // gone from it and tests can count exactly.
    void init() {
        OSSUploadService::shared().reset();
        m_sandbox.setClockOffset(0);
        setCredentialLifetime(3600);
        m_sandbox.clearRequests();
    }

    // Qt Test runs the slots in the order they are declared. This one expects exactly two stored
    // objects and an exact usage, so it has to stay ahead of the other tests that upload as the
    // seller.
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
        // Compared byte for byte: the high-definition object is the file itself, not a newly
        // encoded picture.
        QCOMPARE(anonymousGet(urls->highDefiUrl, &status), original.readAll());
        QCOMPARE(status, 200);
        const QImage compressed = QImage::fromData(anonymousGet(urls->compressedUrl, &status));
        QCOMPARE(status, 200);
        // The scale is 0.72: the shorter side goes from 1500 to 1080 and the longer from 2000 to
        // 1440.
        QCOMPARE(compressed.size(), QSize(1440, 1080));

        // Progress counts both bodies and ends at the total.
        QVERIFY(!progress.isEmpty());
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY(progress[i].first >= progress[i - 1].first);
        QCOMPARE(progress.last().first, progress.last().second);
        // A total above the size of the original shows that the compressed copy is counted as
        // well.
        QVERIFY(progress.last().second > original.size());

        // The seller's own objects (the demo data keeps pictures of its own in the bucket too).
        QJsonArray objects;
        // Each step of the chain returns a value of its own, so the loop keeps the final array
        // although the objects before it are already gone.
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
        // The last progress total is the sum of both bodies, so the usage must equal it to the
        // byte, with one detail entry for each of the two objects.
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
        // The record holds whole kilobytes, rounded down: 204,799 bytes would be recorded as 199.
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
        // The folder is shared by all tests and may already hold the compressed copy of an earlier
        // picture, so its existence proves nothing; only a file named after this picture would.
        QVERIFY(!QDir(m_dir.filePath(u"压缩"_s)).exists() ||
                QDir(m_dir.filePath(u"压缩"_s)).entryList({u"square*"_s}).isEmpty());
    }

    // A bucket upload that fails (here the bucket answers 500) is told, not silent, and once: the
    // queue's uploads by the uploader's own text, the file page's by its "上传失败" alone.
    void failedUploadIsTold_data() {
        QTest::addColumn<bool>("fromFilePage");
        QTest::addColumn<QString>("toast");
        QTest::newRow("queue") << false << u"网络连接不畅，图片上传失败，请稍后重试"_s;
        QTest::newRow("file page") << true << u"上传失败"_s;
    }
    // Works out the object's key in advance, plants a failure on that path, then uploads through
    // one of the two entry points and collects the toasts.
    void failedUploadIsTold() {
        QFETCH(bool, fromFilePage);
        QFETCH(QString, toast);
        const QString file = writePicture(u"told.jpg"_s, photoLike({300, 200}));
        QFile picture(file);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        // These must be the inputs the upload uses itself: the user's prefix, the MD5 of the
        // content in hex, the file name and today's date. With any other key the fault would sit
        // on a path nobody requests and the upload would succeed.
        const QString key = OSSUploadService::objectKey(
            u"resource/uploads/%1/"_s.arg(demoSeller),
            QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Md5).toHex(), file,
            QDateTime::currentDateTime().date());
        // Two failures allow for a small picture going up twice under one key. With a single one,
        // a second request to the key could succeed.
        QVERIFY(m_sandbox.setFault(u'/' + DeploymentSettings::ossBucket() + u'/' + key,
                                   {{u"status"_s, 500}, {u"times"_s, 2}}));
        AppEvents events;
        QStringList toasts;
        QObject::connect(&events, &AppEvents::errorToastRequested, &events,
                         [&](const QString &text) { toasts << text; });
        if (fromFilePage) {
            FilePageState state(events);
            QVERIFY(!QCoro::waitFor(state.uploadFile(file)));
        } else {
            QVERIFY(!QCoro::waitFor(ImageUploader::uploadHighDefiAndCompressedImages(file, {}, &events)));
        }
        // init() doesn't remove faults, so a test that plants them clears the unused ones itself.
        m_sandbox.clearFaults();
        // Comparing the whole list checks the number as well as the text: no toast or a second one
        // fails too.
        QCOMPARE(toasts, QStringList{toast});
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
        // Each case spoils one of the three parts and keeps the other two real, so the expected
        // code can be traced to that part alone.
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
        // The three refused uploads aimed at this key, so a 404 shows that none of them stored
        // anything.
        anonymousGet(DeploymentSettings::ossPublicBaseUrl().toString() + u"resource/refused.jpg"_s, &status);
        QCOMPARE(status, 404);

        // Expired: the service's own code, told apart so the caller can renew.
        setCredentialLifetime(1);
        const std::optional<OssAuthData> shortLived =
            QCoro::waitFor(OSSUploadService::shared()._authGetter());
        QVERIFY(shortLived);
        // The offset is in milliseconds: credentials that last 1 second are used 5 seconds on. The
        // client is called directly because the upload service would renew them and hide the
        // failure.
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
        // init() reset the service and emptied the log, so this one request was made by the first
        // upload.
        QCOMPARE(m_sandbox.requests(u"/mobileapp/common/aliupload/get_oss_auth"_s).size(), 1);

        // Moves the sandbox 60 seconds ahead, past the 30-second lifetime. The second upload must
        // then cause exactly one more fetch, bringing the count to 2.
        m_sandbox.setClockOffset(60'000);
        const std::optional<QString> url = QCoro::waitFor(OSSUploadService::shared().uploadImage(second));
        QVERIFY(url);
        QCOMPARE(m_sandbox.requests(u"/mobileapp/common/aliupload/get_oss_auth"_s).size(), 2);
        int status = 0;
        anonymousGet(*url, &status);
        QCOMPARE(status, 200);
    }

    // The background is an even dark grey with a qGray value of 40, far below the 150 that
    // brightPixels() looks for, so bright pixels can only come from the marks.
    void downloadCarriesTextAndSellerWatermark() {
        QImage plain(1200, 900, QImage::Format_RGB32);
        plain.fill(QColor(40, 40, 40));
        const QString file = writePicture(u"dark.jpg"_s, plain);
        const std::optional<QString> url = QCoro::waitFor(OSSUploadService::shared().uploadImage(file));
        QVERIFY(url);

        // Nothing here creates the "saved" folder; the download has to do that.
        const QString savePath = m_dir.filePath(u"saved/dark.jpg"_s);
        qint64 lastReceived = 0;
        // Starts apart from lastReceived, so the comparison below fails if the progress callback
        // is never called.
        qint64 lastTotal = -1;
        const bool saved = QCoro::waitFor(DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            [&](qint64 received, qint64 total) {
                lastReceived = received;
                lastTotal = total;
            },
            QUrl(*url), savePath, demoSeller));
        QVERIFY(saved);
        QCOMPARE(lastReceived, lastTotal);

        // Looks at the request the sandbox received for this object, to see that the text mark was
        // asked for in the query of the download link.
        const std::optional<QJsonObject> request = m_sandbox.lastRequest(QUrl(*url).path());
        QVERIFY(request);
        QVERIFY(request->value(u"query"_s).toString().contains(u"type_d3F5LXplbmhlaQ"_s));

        QFile savedFile(savePath);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        // The file keeps its .jpg name but holds PNG data. peek() reads the signature without
        // moving the position.
        QVERIFY(savedFile.peek(4) == "\x89PNG");
        // The areas checked below follow from 1200 x 900. The text ends at x = 900 + 270 = 1170,
        // 30 from the right, and at y = 820 + 60 = 880, 20 from the bottom. The seller's mark
        // starts at x = (1200 - 200) / 2 = 500 and y = 900 - 10 - 100 = 790, so the rows above 700
        // are clear of both.
        const QImage image(savePath);
        QCOMPARE(image.size(), QSize(1200, 900));
        // The text at the bottom right (30 from the right, 20 from the bottom, white).
        QVERIFY(brightPixels(image, QRect(900, 820, 270, 60)) > 100);
        // The seller's mark: 200 x 100 centred 10 above the bottom.
        QVERIFY(brightPixels(image, QRect(500, 790, 200, 100)) > 100);
        // Elsewhere the picture is as it was.
        QCOMPARE(brightPixels(image, QRect(0, 0, 1200, 700)), 0);
        // Hidden files are listed too, so a temporary file left beside the picture would be
        // noticed.
        QVERIFY(QDir(m_dir.filePath(u"saved"_s)).entryList(QDir::Files | QDir::Hidden).size() == 1);
    }

    void shortBodyIsNeverSaved() {
        const QString file = writePicture(u"short.jpg"_s, photoLike({800, 600}));
        const std::optional<QString> url = QCoro::waitFor(OSSUploadService::shared().uploadImage(file));
        QVERIFY(url);
        // Planted after the upload, which goes to the same path and could otherwise use up the
        // single fault meant for the download.
        QVERIFY(m_sandbox.setFault(QUrl(*url).path(), {{u"truncate"_s, true}, {u"times"_s, 1}}));
        const QString savePath = m_dir.filePath(u"short-saved.jpg"_s);
        QVERIFY(!QCoro::waitFor(DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            {}, QUrl(*url), savePath, demoSeller)));
        QVERIFY(!QFile::exists(savePath));
        m_sandbox.clearFaults();
    }

    // Credentials reach their user's part of the bucket only: another user's private object can be
    // neither read nor replaced, and nothing is written outside the part.
    void credentialsReachTheirUsersPartOnly() {
        const BucketKeys seller = keysOf(demoSeller);
        const BucketKeys buyer = keysOf(demoBuyer);
        QCOMPARE(seller.prefix, u"resource/uploads/10001/"_s);
        QCOMPARE(buyer.prefix, u"resource/uploads/20001/"_s);
        const QString privateKey = seller.prefix + u"private.jpg"_s;
        // signedRequest() adds no access header, so this object isn't public-read like those of
        // the upload service.
        QCOMPARE(send("PUT",
                      signedRequest("PUT", base(), DeploymentSettings::ossBucket(), privateKey, seller,
                                    Signing::DateHeader),
                      "the seller's own")
                     .first,
                 200);

        const auto read = send("GET", signedRequest("GET", base(), DeploymentSettings::ossBucket(),
                                                    privateKey, buyer, Signing::DateHeader));
        QCOMPARE(read.first, 403);
        QVERIFY(read.second.contains("<Code>AccessDenied</Code>"));
        QVERIFY(!read.second.contains("the seller's own"));
        const auto overwrite = send("PUT",
                                    signedRequest("PUT", base(), DeploymentSettings::ossBucket(), privateKey,
                                                  buyer, Signing::DateHeader),
                                    "replaced");
        QCOMPARE(overwrite.first, 403);
        // This key shares the resource/uploads/ folder with the buyer's prefix but lies outside
        // 20001/, so matching only the common part wouldn't be enough.
        const auto outside =
            send("PUT",
                 signedRequest("PUT", base(), DeploymentSettings::ossBucket(),
                               u"resource/uploads/elsewhere.jpg"_s, buyer, Signing::DateHeader),
                 "outside");
        QCOMPARE(outside.first, 403);

        // Read after the refused overwrite, so it shows both that the owner has access and that
        // the content is still the first one.
        const auto own = send("GET", signedRequest("GET", base(), DeploymentSettings::ossBucket(), privateKey,
                                                   seller, Signing::DateHeader));
        QCOMPARE(own.first, 200);
        QCOMPARE(own.second, QByteArray("the seller's own"));
    }

    // Different pictures with the same name on the same day keep their own addresses; the same
    // picture gets the same address again.
    void keysFollowTheContent() {
        const QString first = writePicture(u"same-name.jpg"_s, photoLike({300, 200}));
        const std::optional<QString> firstUrl = QCoro::waitFor(OSSUploadService::shared().uploadImage(first));
        QVERIFY(firstUrl);
        QVERIFY(firstUrl->contains(u"/resource/uploads/10001/"_s));
        QDir().mkpath(m_dir.filePath(u"other"_s));
        const QString second = m_dir.filePath(u"other/same-name.jpg"_s);
        // mirrored() flips the picture top to bottom by default. The gradient isn't symmetrical,
        // so the bytes differ while the name and size in pixels stay the same.
        QVERIFY(photoLike({300, 200}).mirrored().save(second, "JPEG", 90));
        const std::optional<QString> secondUrl =
            QCoro::waitFor(OSSUploadService::shared().uploadImage(second));
        QVERIFY(secondUrl);
        QVERIFY(*secondUrl != *firstUrl);
        const std::optional<QString> again = QCoro::waitFor(OSSUploadService::shared().uploadImage(first));
        QCOMPARE(*again, *firstUrl);

        int status = 0;
        QFile firstFile(first);
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        // Both addresses are read after all the uploads, which shows that the second picture
        // didn't replace the first.
        QCOMPARE(anonymousGet(*firstUrl, &status), firstFile.readAll());
        QFile secondFile(second);
        QVERIFY(secondFile.open(QIODevice::ReadOnly));
        QCOMPARE(anonymousGet(*secondUrl, &status), secondFile.readAll());
    }

    // The bucket accepts what the service documents: x-oss-date in place of Date, and links signed
    // in the query.
    void acceptsTheServicesSigningForms_data() {
        // The enum travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("signing");
        QTest::addColumn<qint64>("expiresIn"); // seconds from now, for the signed link
        QTest::addColumn<bool>("wrongSecret");
        QTest::addColumn<int>("status");
        QTest::newRow("x-oss-date only") << int(Signing::OssDateHeader) << qint64(0) << false << 200;
        QTest::newRow("x-oss-date, wrong secret") << int(Signing::OssDateHeader) << qint64(0) << true << 403;
        QTest::newRow("signed link") << int(Signing::Query) << qint64(600) << false << 200;
        QTest::newRow("signed link, expired") << int(Signing::Query) << qint64(-60) << false << 403;
        QTest::newRow("signed link, wrong secret") << int(Signing::Query) << qint64(600) << true << 403;
    }

    void acceptsTheServicesSigningForms() {
        QFETCH(int, signing);
        QFETCH(qint64, expiresIn);
        QFETCH(bool, wrongSecret);
        QFETCH(int, status);
        const BucketKeys seller = keysOf(demoSeller);
        // The row's tag makes the name, so no row meets an object left by another: "signed link,
        // expired" becomes forms/signed-link,-expired.jpg under the seller's prefix.
        const QString key = seller.prefix + u"forms/"_s +
                            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u".jpg"_s;
        // An empty string tells signedRequest() to sign with the real secret.
        const QString secret = wrongSecret ? seller.secret + u'x' : QString();
        // Taken from this machine's clock, which fits because init() set the sandbox's offset to
        // 0. 600 gives a link valid for ten more minutes, -60 one that ended a minute ago.
        const qint64 expires = QDateTime::currentSecsSinceEpoch() + expiresIn;
        // The object is stored with the correct keys in every row; the wrong secret or past expiry
        // affects only the link, so a 403 comes from the link itself.
        if (Signing(signing) == Signing::Query) {
            // A private object, read through a link signed for it.
            QCOMPARE(send("PUT",
                          signedRequest("PUT", base(), DeploymentSettings::ossBucket(), key, seller,
                                        Signing::DateHeader),
                          "linked")
                         .first,
                     200);
            const auto read = send("GET", signedRequest("GET", base(), DeploymentSettings::ossBucket(), key,
                                                        seller, Signing::Query, expires, secret));
            QCOMPARE(read.first, status);
            if (status == 200)
                QCOMPARE(read.second, QByteArray("linked"));
            return;
        }
        const auto put = send("PUT",
                              signedRequest("PUT", base(), DeploymentSettings::ossBucket(), key, seller,
                                            Signing(signing), 0, secret),
                              "dated");
        QCOMPARE(put.first, status);
    }

    void serverNamesStayInsideTheFolder_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // The encoded slashes keep this a single path segment until it is decoded to ../../x.jpg;
        // only the part after the last separator may become the file name.
        QTest::newRow("dot segments") << u"https://127.0.0.1/b/..%2F..%2Fx.jpg"_s << u"x.jpg"_s;
        // Backslashes separate folders on Windows, so they have to be treated like slashes.
        QTest::newRow("backslashes") << u"https://127.0.0.1/b/..%5C..%5Cx.jpg"_s << u"x.jpg"_s;
        QTest::newRow("plain") << u"https://127.0.0.1/b/resource/IMG_1.jpg"_s << u"IMG_1.jpg"_s;
    }
    void serverNamesStayInsideTheFolder() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        // Only the path is computed and compared; the folder needn't exist.
        const QString folder = m_dir.filePath(u"inside"_s);
        QCOMPARE(DownloadWithWatermarkServe::savePathFor(folder, QUrl(url)), folder + u'/' + name);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the moc output has to be included
// after it.
TW_TEST_GUILESS_MAIN(OssTest)
#include "tst_oss.moc"
