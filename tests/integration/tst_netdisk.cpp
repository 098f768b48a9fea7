/*
 * Runs the cloud disk client against a sandbox process and checks listings, new folders, uploads
 * in parts, downloads, moves and the ways they fail. One sandbox and one client, signed in for
 * user 10001, serve the whole run, so what one test uploads is still on the disk for the next.
 * Before each test function and data row, init() removes planted faults. Local content comes from
 * patterned() and writeFile(), wait() turns the client's tasks into plain results, and exists()
 * asks the disk for a fresh listing instead of relying on the reply to an upload.
 */
#include "netdisk/netdiskClient.h"
#include "netdisk/safeFileName.h"
#include "sandboxProcess.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using netdisk::FailureKind;

namespace {
constexpr qint64 mib = 1024 * 1024;
const QString orderFolder = u"/apps/Tarnwick/tests"_s;

// Fills the array from a linear congruential generator, so the same size and seed give the same
// bytes in every run. The unsigned arithmetic wraps at 32 bits by design. The top byte is taken
// because the low bits of such a generator repeat after short periods. With seed 7 the first state
// is 1025555898, and shifting it right by 24 gives the byte 61.
QByteArray patterned(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = char(seed >> 24);
    }
    return bytes;
}

// A POST with its own content type (the sandbox helper's call() sends JSON).
QJsonObject rawPost(const SandboxProcess &sandbox, const QString &pathAndQuery, const QByteArray &body,
                    const QByteArray &contentType) {
    QNetworkAccessManager manager;
    // The path must begin with a slash: mid(1) drops that character before the rest is joined to
    // the base URL.
    QNetworkRequest request(QUrl(sandbox.baseUrl() + pathAndQuery.mid(1)));
    // The sandbox has a certificate of its own, so the TLS handshake needs this configuration.
    request.setSslConfiguration(sandbox.tlsTrustingSandbox());
    request.setRawHeader("Content-Type", contentType);
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks until the reply has finished. The reply is delivered by this event loop, so the
    // connection above is in place in time.
    loop.exec();
    // A body that is not a JSON object gives an empty object here, and the callers then read empty
    // strings and zeros from it.
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return object;
}

// Takes the task by value so it stays alive until it is done. As the call blocks, callbacks handed
// to the task may capture the test's local variables by reference.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}
} // namespace

class TestNetdisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void listsSeededDiskByName();
    void listsPictures();
    void createFolderRefusesExisting();
    void refusesUnknownToken();
    void reportsVipType();
    void uploadsInPartsAndDownloads();
    void moveKeepsBothOnClash();
    void failedUploadIsNeverReported_data();
    void failedUploadIsNeverReported();
    void diskRefusesPartsThatDifferFromPrecreate();
    void quotaExceeded();
    void shortDownloadIsFailure();

private:
    netdisk::Client &client() { return *m_client; }
    QString writeFile(const QString &name, const QByteArray &bytes);
    bool exists(const QString &path);

    // Members are destroyed in reverse order, so the client goes before the sandbox it talks to.
    std::unique_ptr<SandboxProcess> m_sandbox;
    std::unique_ptr<netdisk::Client> m_client;
    // Kept after the set-up so that tests can open further clients with another token on the same
    // disk.
    netdisk::Endpoints m_endpoints;
    QTemporaryDir m_dir;
};

void TestNetdisk::initTestCase() {
    m_sandbox = std::make_unique<SandboxProcess>();
    QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
    // The reply carries the access token for this user. The same route is used later to change the
    // account's type and to set a quota for another user.
    const auto account = m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001})");
    QCOMPARE(account.status, 200);
    // API and upload hosts are configured separately, and both come from the sandbox's settings,
    // so the requests stay with the sandbox.
    m_endpoints.apiBaseUrl = QUrl(m_sandbox->clientSetting(u"cloudDisk/apiBaseUrl"_s));
    m_endpoints.uploadBaseUrl = QUrl(m_sandbox->clientSetting(u"cloudDisk/uploadBaseUrl"_s));
    // Added to the client's trust so that it accepts the sandbox's certificate.
    m_endpoints.extraCaCertificates = QSslCertificate::fromPath(m_sandbox->caPath());
    m_client =
        std::make_unique<netdisk::Client>(m_endpoints, account.body.value(u"accessToken"_s).toString());
}

void TestNetdisk::init() {
    // Faults live in two places, the sandbox's general list and the disk's own, and the tests use
    // both. A fault planted with times -1 is not used up by the requests it hits, so without this
    // it would break the following tests.
    m_sandbox->clearFaults();
    m_sandbox->call("DELETE", u"/sandbox/netdisk/faults"_s);
}

// Returns the full path, or an empty string when the file cannot be opened or not all bytes are
// taken. The file is closed on return, so the content is on disk before an upload reads it.
QString TestNetdisk::writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

bool TestNetdisk::exists(const QString &path) {
    const auto listing = wait(client().listFolder(path.section(u'/', 0, -2)));
    if (!listing)
        return false;
    return std::any_of(listing.value().cbegin(), listing.value().cend(),
                       [&](const netdisk::CloudDiskFile &file) { return file.path == path; });
}

void TestNetdisk::listsSeededDiskByName() {
    const auto listing = wait(client().listFolder(u"/apps/Tarnwick"_s));
    QVERIFY2(listing, qPrintable(listing.failure().toString()));
    QVERIFY(listing.value().size() >= 3);
    QStringList names;
    for (const auto &entry : listing.value()) {
        QCOMPARE(entry.isdir, 1);
        names << entry.serverFilename;
    }
    // The names must already arrive in the order QStringList sorts them, by character code and
    // with regard to case.
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(names, sorted);
    // Looks at the request as well, to show that the sorting is asked of the disk and that up to
    // 2000 entries are requested at a time.
    const QString query = m_sandbox->lastRequest(u"/rest/2.0/xpan/file"_s)->value(u"query"_s).toString();
    QVERIFY2(query.contains(u"order=name"_s) && query.contains(u"limit=2000"_s), qPrintable(query));

    const auto order = wait(client().listFolder(listing.value().first().path));
    QVERIFY(order);
    QCOMPARE(order.value().size(), 2); // 原图, 压缩
}

void TestNetdisk::listsPictures() {
    const auto folders = wait(client().listFolder(u"/apps/Tarnwick"_s));
    QVERIFY(folders);
    const QString order = folders.value().first().path;
    const auto all = wait(client().listImages(order, true, 1, 2000));
    QVERIFY2(all, qPrintable(all.failure().toString()));
    // The pictures lie one level down, in the two subfolders, so the recursive listing finds 3
    // times 2.
    QCOMPARE(all.value().size(), 6); // three pictures, original and compressed copy
    // Without recursion the order folder itself holds no pictures, and that is a successful, empty
    // answer.
    const auto direct = wait(client().listImages(order, false, 1, 2000));
    QVERIFY(direct);
    QVERIFY(direct.value().isEmpty());
    // Page 1 with a page size of 2 cuts the six pictures down to two.
    const auto limited = wait(client().listImages(order, true, 1, 2));
    QCOMPARE(limited.value().size(), 2);
    // A folder that does not exist gives an empty list here, not a failure.
    const auto missing = wait(client().listImages(u"/apps/Tarnwick/none"_s, true, 1, 100));
    QVERIFY(missing);
    QVERIFY(missing.value().isEmpty());
}

void TestNetdisk::createFolderRefusesExisting() {
    // The name holds a space, a plus sign and Chinese characters on purpose. In form data a bare
    // plus is read as a space, so the name only comes back unchanged if the client encodes it
    // properly.
    const auto created = wait(client().createFolder(orderFolder + u"/新建 文件夹+1"_s));
    QVERIFY2(created, qPrintable(created.failure().toString()));
    QCOMPARE(created.value().path, orderFolder + u"/新建 文件夹+1"_s);
    QCOMPARE(created.value().isdir, 1);
    const auto again = wait(client().createFolder(orderFolder + u"/新建 文件夹+1"_s));
    QVERIFY(!again);
    QCOMPARE(again.failure().kind, FailureKind::Disk);
    QCOMPARE(again.failure().diskErrno, netdisk::Errno::exists);
    // A folder outside the application's own area is refused with a different error number than a
    // duplicate.
    const auto outside = wait(client().createFolder(u"/elsewhere"_s));
    QCOMPARE(outside.failure().diskErrno, netdisk::Errno::noAccess);
}

void TestNetdisk::refusesUnknownToken() {
    netdisk::Client stranger(m_endpoints, u"not-a-token"_s);
    const auto listing = wait(stranger.listFolder(u"/apps/Tarnwick"_s));
    QVERIFY(!listing);
    QCOMPARE(listing.failure().diskErrno, netdisk::Errno::badToken);
}

void TestNetdisk::reportsVipType() {
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001,"vipType":2})");
    const auto vip = wait(client().vipType());
    QVERIFY2(vip, qPrintable(vip.failure().toString()));
    QCOMPARE(vip.value(), 2);
    // The account type decides how large the parts of an upload may be: type 2 gives 32 MiB.
    QCOMPARE(netdisk::partSizeForVipType(vip.value()), 32 * mib);
    // Back to type 0, because the later tests use the same account.
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001,"vipType":0})");
}

void TestNetdisk::uploadsInPartsAndDownloads() {
    // Nine MiB in parts of 4 MiB makes parts of 4, 4 and 1 MiB, so a shorter last part is covered
    // as well.
    const QByteArray bytes = patterned(9 * mib, 7);
    const QString local = writeFile(u"nine.jpg"_s, bytes);
    QList<std::pair<double, bool>> reports;
    // The remote path is given without its leading slash, and the result below must have it.
    const auto uploaded = wait(client().uploadFile(local, u"apps/Tarnwick/tests/原图/nine.jpg"_s, 4 * mib,
                                                   [&](double fraction, bool running) {
                                                       reports.append({fraction, running});
                                                   }));
    QVERIFY2(uploaded, qPrintable(uploaded.failure().toString()));
    QCOMPARE(uploaded.value().path, u"/apps/Tarnwick/tests/原图/nine.jpg"_s);
    QCOMPARE(uploaded.value().size, 9 * mib);
    QVERIFY(uploaded.value().fsId > 0);
    // Progress starts at 0.1 and the parts share the next 0.8 by bytes sent: 4 of 9 MiB gives
    // about 0.456, 8 of 9 about 0.811 and all nine 0.9. That value is reported once more before
    // the closing 1.0, the only report with running set to false.
    const QList<std::pair<double, bool>> expected{
        {0.1, true}, {0.1 + 0.8 * 4 / 9, true}, {0.1 + 0.8 * 8 / 9, true}, {0.9, true}, {0.9, true},
        {1.0, false}};
    QCOMPARE(reports.size(), expected.size());
    for (qsizetype i = 0; i < reports.size(); ++i) {
        // The fractions are computed in floating point, so they are compared with a small
        // tolerance and not for equality.
        QVERIFY2(qAbs(reports[i].first - expected[i].first) < 1e-9,
                 qPrintable(QString::number(reports[i].first)));
        QCOMPARE(reports[i].second, expected[i].second);
    }

    // A download needs three steps: the upload's id leads to the metadata, and the metadata holds
    // the link, the name and the size.
    const auto meta = wait(client().fileMeta(uploaded.value().fsId));
    QVERIFY2(meta, qPrintable(meta.failure().toString()));
    QCOMPARE(meta.value().filename, u"nine.jpg"_s);
    const QString target = netdisk::safeLocalPath(m_dir.path(), meta.value().filename);
    const auto downloaded = wait(client().download(meta.value().dlink, target, meta.value().size));
    QVERIFY2(downloaded, qPrintable(downloaded.failure().toString()));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared with the bytes in memory, so the check does not depend on the uploaded source file
    // in the same folder.
    QCOMPARE(file.readAll(), bytes);

    // The link alone is not enough: another account's token is refused.
    netdisk::Client stranger(m_endpoints, u"not-a-token"_s);
    const auto refused = wait(stranger.download(meta.value().dlink, m_dir.filePath(u"other.jpg"_s), -1));
    QVERIFY(!refused);
    QCOMPARE(refused.failure().httpStatus, 403);
    // A refused download must not leave a file at the target.
    QVERIFY(!QFile::exists(m_dir.filePath(u"other.jpg"_s)));
}

void TestNetdisk::moveKeepsBothOnClash() {
    const QString local = writeFile(u"move.jpg"_s, patterned(1000, 3));
    QVERIFY(wait(client().uploadFile(local, orderFolder + u"/a/move.jpg"_s, 4 * mib)));
    QVERIFY(wait(client().uploadFile(local, orderFolder + u"/b/move.jpg"_s, 4 * mib)));
    // The file from folder a goes into folder b under a name that is already taken there.
    const auto moved =
        wait(client().move({{orderFolder + u"/a/move.jpg"_s, orderFolder + u"/b"_s, u"move.jpg"_s}}));
    QVERIFY2(moved, qPrintable(moved.failure().toString()));
    const auto listing = wait(client().listFolder(orderFolder + u"/b"_s));
    QVERIFY(listing);
    // Both files are kept: the old one holds on to its name, as the next check shows, and the
    // newcomer is stored beside it under another.
    QCOMPARE(listing.value().size(), 2);
    QVERIFY(exists(orderFolder + u"/b/move.jpg"_s));
    QVERIFY(!exists(orderFolder + u"/a/move.jpg"_s));

    const auto missing =
        wait(client().move({{orderFolder + u"/a/none.jpg"_s, orderFolder + u"/b"_s, u"x.jpg"_s}}));
    QVERIFY(!missing);
    // One missing source is enough for the batch to be reported as failed.
    QCOMPARE(missing.failure().diskErrno, netdisk::Errno::batchPartial);
}

// Each row plants one fault at a different point of the upload. General faults are matched by
// request path, the disk's own by method name, which is why the row also carries the address to
// post to. The failure kind is passed as int so the enum needs no registration with the meta-type
// system.
void TestNetdisk::failedUploadIsNeverReported_data() {
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("kind");
    // Every time: the network stack itself resends a request whose reused connection drops, and
    // such a resent part is verified like any other.
    QTest::newRow("part connection drops")
        << u"/sandbox/faults"_s << QByteArray(R"({"path":"/rest/2.0/pcs/superfile2","drop":true,"times":-1})")
        << int(FailureKind::Transport);
    QTest::newRow("part answered 500")
        << u"/sandbox/faults"_s << QByteArray(R"({"path":"/rest/2.0/pcs/superfile2","status":500,"times":1})")
        << int(FailureKind::HttpStatus);
    // The request itself succeeds here, and only comparing the digest of the stored part with that
    // of the local bytes reveals the damage.
    QTest::newRow("part corrupted on the way")
        << u"/sandbox/netdisk/faults"_s << QByteArray(R"({"method":"upload","corrupt":true,"times":1})")
        << int(FailureKind::DigestMismatch);
    // The parts have been uploaded by this time, so the failure hits the last step. It is reported
    // as a disk error, unlike the 500 on a part above.
    QTest::newRow("create answered 500")
        << u"/sandbox/netdisk/faults"_s << QByteArray(R"({"method":"create","status":500,"times":1})")
        << int(FailureKind::Disk);
}

void TestNetdisk::failedUploadIsNeverReported() {
    QFETCH(QString, faultPath);
    QFETCH(QByteArray, fault);
    QFETCH(int, kind);
    // Six MiB makes two parts, of 4 and 2 MiB.
    const QString local = writeFile(u"fault.jpg"_s, patterned(6 * mib, 11));
    // Named after the data row, so that no row can find a file left by another.
    const QString remote =
        orderFolder + u"/faults/"_s + QString::fromLatin1(QTest::currentDataTag()) + u".jpg"_s;
    QCOMPARE(m_sandbox->call("POST", faultPath, fault).status, 200);
    QList<std::pair<double, bool>> reports;
    const auto uploaded =
        wait(client().uploadFile(local, remote, 4 * mib, [&](double fraction, bool running) {
            reports.append({fraction, running});
        }));
    QVERIFY(!uploaded);
    QCOMPARE(int(uploaded.failure().kind), kind);
    QVERIFY(!reports.isEmpty());
    // The final report is 1.0 and no longer running even when the upload fails. It only says that
    // the work has ended, so success has to be read from the result.
    QCOMPARE(reports.last(), std::make_pair(1.0, false));
    QVERIFY(!exists(remote));
}

void TestNetdisk::diskRefusesPartsThatDifferFromPrecreate() {
    // Speaks the protocol by hand to show the disk's own check: a part whose bytes differ from
    // the digest announced at precreate never becomes a file.
    const QString token = client().accessToken();
    const QByteArray announced = QCryptographicHash::hash("expected", QCryptographicHash::Md5).toHex();
    // The form is encoded by hand: %2F is a slash, and %5B%22 and %22%5D wrap the digest as a JSON
    // array with one string.
    const QByteArray form =
        "path=%2Fapps%2FTarnwick%2Ftests%2Fraw.jpg&size=4&isdir=0&autoinit=1&rtype=2&block_list=%5B%22" +
        announced + "%22%5D&content-md5=" + announced;
    const QByteArray formType = "application/x-www-form-urlencoded";
    const QJsonObject precreate =
        rawPost(*m_sandbox, u"/rest/2.0/xpan/file?method=precreate&access_token="_s + token, form, formType);
    // The upload id ties the part and the create request below to this announcement.
    const QString uploadId = precreate.value(u"uploadid"_s).toString();
    QVERIFY2(!uploadId.isEmpty(), QJsonDocument(precreate).toJson().constData());
    // The line break before the closing boundary belongs to the boundary, so the part's content is
    // exactly the five bytes of other.
    const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"file\"; "
                            "filename=\"raw.jpg\"\r\n\r\nother\r\n--b--\r\n";
    const QJsonObject part = rawPost(
        *m_sandbox,
        u"/rest/2.0/pcs/superfile2?method=upload&type=tmpfile&partseq=0&path=%2Fapps%2FTarnwick%2Ftests%2Fraw.jpg&uploadid="_s +
            uploadId + u"&access_token="_s + token,
        body, "multipart/form-data; boundary=b");
    const QByteArray stored = part.value(u"md5"_s).toString().toLatin1();
    // Uploading the differing part is accepted, and the reply carries the digest of what arrived.
    // The refusal comes only at create.
    QCOMPARE(stored, QCryptographicHash::hash("other", QCryptographicHash::Md5).toHex());
    // Create lists the stored digest, not the announced one. The list thus matches the part on the
    // disk, and the mismatch with precreate is what is left to refuse.
    const QJsonObject create = rawPost(
        *m_sandbox, u"/rest/2.0/xpan/file?method=create&access_token="_s + token,
        "path=%2Fapps%2FTarnwick%2Ftests%2Fraw.jpg&size=4&isdir=0&rtype=2&uploadid=" + uploadId.toLatin1() +
            "&block_list=%5B%22" + stored + "%22%5D",
        formType);
    QCOMPARE(create.value(u"errno"_s).toInt(), netdisk::Errno::partsMissing);
    QVERIFY(!exists(orderFolder + u"/raw.jpg"_s));
}

void TestNetdisk::quotaExceeded() {
    // A second account with a quota of 1 MiB, so the shared client keeps its own limits. The 2 MiB
    // file below cannot fit.
    const auto account =
        m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":20001,"quotaBytes":1048576})");
    netdisk::Client buyer(m_endpoints, account.body.value(u"accessToken"_s).toString());
    const QString local = writeFile(u"big.jpg"_s, patterned(2 * mib, 5));
    const auto uploaded = wait(buyer.uploadFile(local, u"/apps/Tarnwick/big.jpg"_s, 4 * mib));
    QVERIFY(!uploaded);
    QCOMPARE(uploaded.failure().diskErrno, netdisk::Errno::quotaFull);
}

void TestNetdisk::shortDownloadIsFailure() {
    const QByteArray bytes = patterned(300 * 1024, 9);
    const QString local = writeFile(u"short.jpg"_s, bytes);
    const auto uploaded = wait(client().uploadFile(local, orderFolder + u"/short.jpg"_s, 4 * mib));
    QVERIFY(uploaded);
    const auto meta = wait(client().fileMeta(uploaded.value().fsId));
    QVERIFY(meta);
    const QString target = m_dir.filePath(u"short-target.jpg"_s);
    // Places a file at the download target, so the end of the test can show that failed downloads
    // leave it alone.
    QVERIFY(writeFile(u"short-target.jpg"_s, "earlier content").size() > 0);

    // Bound to the path of this one link and used up after one request, so the second download
    // gets the whole body.
    m_sandbox->setFault(meta.value().dlink.path(), {{u"truncate"_s, true}, {u"times"_s, 1}});
    const auto truncated = wait(client().download(meta.value().dlink, target, meta.value().size));
    QVERIFY(!truncated);
    QCOMPARE(truncated.failure().kind, FailureKind::ShortBody);

    // The server announcing fewer bytes than the metadata promised is short too.
    const auto wrongSize = wait(client().download(meta.value().dlink, target, meta.value().size + 1));
    QCOMPARE(wrongSize.failure().kind, FailureKind::ShortBody);

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Neither failed attempt may have replaced or shortened the earlier file.
    QCOMPARE(file.readAll(), QByteArray("earlier content"));
}

QTEST_GUILESS_MAIN(TestNetdisk)
#include "tst_netdisk.moc"
