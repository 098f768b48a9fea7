/*
 * Runs the netdisk client against a sandbox disk in a separate process and checks both sides: what
 * the client reports, and what the disk accepts, stores and counts. Most tests drive
 * netdisk::Client and block on its coroutines through wait(). Where a request must be odd or wrong
 * on purpose, HandUpload sends precreate, parts and create itself, in that order, because the
 * later steps carry the upload id that precreate returned. One sandbox, one client and one local
 * folder serve the whole run, so tests keep apart by remote names or by user ids of their own.
 */
#include "netdisk/netdiskClient.h"
#include "netdisk/safeFileName.h"
#include "sandboxProcess.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using netdisk::FailureKind;

namespace {
// Being qint64, it makes products such as 8LL * 1024 * mib come out in 64 bits.
constexpr qint64 mib = 1024 * 1024;
// Remote folder that the shared account's tests write below. listsSeededDiskByName() expects each
// entry directly under /apps/Tarnwick to be a folder, so this account's files have to go deeper
// than that.
const QString orderFolder = u"/apps/Tarnwick/tests"_s;

// Makes repeatable, varied bytes with a linear congruential generator that wraps at 32 bits. The
// same seed and size give the same bytes, so expected content can be rebuilt instead of stored.
// The top byte of the state is taken because the low bits of such a generator repeat after short
// periods. With seed 1 the first state is 1015568748, whose top byte is 60.
QByteArray patterned(qint64 size, quint32 seed) {
    // Leaving the buffer uninitialized is fine only because the loop below writes each byte before
    // it is returned.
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
    // mid(1) drops the leading slash of the path, so callers must pass one; baseUrl() is expected
    // to end with its own.
    QNetworkRequest request(QUrl(sandbox.baseUrl() + pathAndQuery.mid(1)));
    request.setSslConfiguration(sandbox.tlsTrustingSandbox());
    request.setRawHeader("Content-Type", contentType);
    QNetworkReply *reply = manager.post(request, body);
    // The local loop turns the asynchronous post into a blocking call. finished() is emitted after
    // errors as well, so a dropped connection also ends the wait.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The HTTP status is not looked at. A body that is not a JSON object gives an empty object, in
    // which a missing number reads as 0 and a missing string as empty.
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    delete reply;
    return object;
}

// Blocks by running a nested event loop until the task completes, so network replies and progress
// callbacks are delivered while the test function waits here.
template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(task);
}

// Lower-case hex, 32 characters. The tests compare it as text with the digests the disk answers,
// so the letter case matters.
QString md5Hex(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The parts of a file sent by hand, the file they make and their digests, as precreate lists them.
struct PartedFile {
    // The tests unpack this struct with structured bindings as [parts, whole, blocks], so the
    // order of the fields is part of its contract. The index into parts and blocks is also the
    // partseq sent to the disk.
    QList<QByteArray> parts;
    QByteArray whole;
    QStringList blocks;

    // The loop has to read the member, not the argument, which has already been moved from by
    // then.
    explicit PartedFile(QList<QByteArray> pieces)
        : parts(std::move(pieces)) {
        for (const QByteArray &part : parts) {
            whole += part;
            blocks << md5Hex(part);
        }
    }
};

// Gives compact JSON such as ["a","b"]. It is not yet percent-encoded; callers do that before
// putting it in a form body.
QString jsonList(const QStringList &strings) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(strings)).toJson(QJsonDocument::Compact));
}

// The upload protocol spoken by hand, to show what the disk itself checks.
class HandUpload {
public:
    // Takes the path unencoded and encodes it once here, because it later goes both into form
    // bodies and into a query string. The sandbox is kept by pointer and must outlive its use.
    HandUpload(const SandboxProcess &sandbox, QString token, QString remotePath)
        : m_sandbox(&sandbox)
        , m_token(std::move(token))
        , m_path(QUrl::toPercentEncoding(remotePath)) {}

    // Only the target process changes. Token, path and upload id stay, which lets one upload go on
    // against a restarted disk.
    void useSandbox(const SandboxProcess &sandbox) { m_sandbox = &sandbox; }

    // The upload id, or empty when the disk refused.
    QString precreate(qint64 size, const QStringList &blocks, const QString &contentMd5,
                      const QString &sliceMd5 = {}) {
        // Size, block list and digests are sent just as given, with no check that they agree, so
        // that tests can announce contradictory or impossible files.
        QByteArray form =
            "path=" + m_path + "&size=" + QByteArray::number(size) +
            "&isdir=0&autoinit=1&rtype=2&block_list=" + QUrl::toPercentEncoding(jsonList(blocks)) +
            "&content-md5=" + contentMd5.toLatin1();
        if (!sliceMd5.isEmpty())
            form += "&slice-md5=" + sliceMd5.toLatin1();
        // The whole answer is kept so that a test can read the errno of a refusal through
        // lastReply().
        m_reply = post(u"/rest/2.0/xpan/file?method=precreate"_s, form, formType);
        // A refusal carries no upload id, so the field becomes empty and an id from an earlier
        // precreate on this object is not reused by mistake.
        m_uploadId = m_reply.value(u"uploadid"_s).toString();
        return m_uploadId;
    }

    // The disk's whole answer to the last precreate.
    QJsonObject lastReply() const { return m_reply; }

    // The digest the disk answers for the part it stored.
    QString sendPart(qint64 partseq, const QByteArray &bytes) {
        // A minimal multipart body with the boundary "b". The line break before the closing
        // boundary belongs to the delimiter, not to the part. The framing holds only while the
        // bytes themselves do not contain a line break followed by "--b".
        const QByteArray body =
            "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"part\"\r\n\r\n" + bytes +
            "\r\n--b--\r\n";
        // Path and upload id are filled in by one two-argument arg() call. The encoded path
        // contains sequences such as %2F, and a chained arg() would take the %2 in them for a
        // placeholder.
        return post(u"/rest/2.0/pcs/superfile2?method=upload&type=tmpfile&partseq=%1&path=%2&uploadid=%3"_s
                        .arg(partseq)
                        .arg(QString::fromLatin1(m_path), m_uploadId),
                    body, "multipart/form-data; boundary=b")
            .value(u"md5"_s)
            .toString();
    }

    // Uses the upload id of the last precreate. Size and block list are passed again, so a test
    // can make them differ from what was announced. An rtype of 3 is what
    // replaceCountsTheReplacedFile() uses to overwrite an existing file.
    QJsonObject create(qint64 size, const QStringList &blocks, int rtype = 2) {
        return post(u"/rest/2.0/xpan/file?method=create"_s,
                    "path=" + m_path + "&size=" + QByteArray::number(size) +
                        "&isdir=0&rtype=" + QByteArray::number(rtype) + "&uploadid=" + m_uploadId.toLatin1() +
                        "&block_list=" + QUrl::toPercentEncoding(jsonList(blocks)),
                    formType);
    }

private:
    static constexpr const char *formType = "application/x-www-form-urlencoded";

    // The token is appended with "&", so pathAndQuery must already contain a "?" and at least one
    // parameter.
    QJsonObject post(const QString &pathAndQuery, const QByteArray &body, const QByteArray &contentType) {
        return rawPost(*m_sandbox, pathAndQuery + u"&access_token="_s + m_token, body, contentType);
    }

    // Not owned. It is a pointer rather than a reference so that useSandbox() can redirect it.
    const SandboxProcess *m_sandbox;
    QString m_token;
    // Already percent-encoded; encoding it again would turn each % into %25 and name a different
    // file.
    QByteArray m_path;
    QString m_uploadId;
    QJsonObject m_reply;
};

// One single-part file put on the disk by hand; its create answer.
QJsonObject handStore(const SandboxProcess &sandbox, const QString &token, const QString &path,
                      const QByteArray &bytes, int rtype = 2) {
    // The whole file is one block, so the block digest and the file digest are the same. When
    // precreate refuses, its answer is returned in place of create's, so callers check errno the
    // same way in both cases.
    HandUpload upload(sandbox, token, path);
    if (upload.precreate(bytes.size(), {md5Hex(bytes)}, md5Hex(bytes)).isEmpty())
        return upload.lastReply();
    upload.sendPart(0, bytes);
    return upload.create(bytes.size(), {md5Hex(bytes)}, rtype);
}

// How many files' bytes the disk keeps in its data folder.
qsizetype storedFileCount(const SandboxProcess &sandbox) {
    // Counts plain files directly in the folder, whichever account they belong to. Earlier tests
    // leave files there, so callers compare counts before and after a step rather than expecting a
    // fixed number.
    return QDir(sandbox.dataDir() + u"/netdisk/files"_s).entryList(QDir::Files).size();
}
} // namespace

// Qt Test runs the private slots in the order declared here: initTestCase() once, init() before
// each test function and data row, and a slot ending in _data to supply the rows of the test it is
// named after.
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
    void partsAssembleInAnyOrder_data();
    void partsAssembleInAnyOrder();
    void assemblySurvivesRestart();
    void quotaExceeded();
    void replaceCountsTheReplacedFile_data();
    void replaceCountsTheReplacedFile();
    void precreateRefusesImpossibleSizes_data();
    void precreateRefusesImpossibleSizes();
    void openUploadsCountTowardQuota();
    void openUploadsAreCappedPerAccount();
    void overwritingMoveFreesTheOldBytes();
    void downloadIsStreamed();
    void tokenGoesToTheDiskHostsOnly();
    void shortDownloadIsFailure();

private:
    // Dereferences m_client, so it may be used only once initTestCase() has built the client. Qt
    // Test skips the tests when initTestCase() fails.
    netdisk::Client &client() { return *m_client; }
    QString writeFile(const QString &name, const QByteArray &bytes);
    QString accountToken(qint64 userId, qint64 quotaBytes);
    qint64 usedBytes(qint64 userId);
    bool exists(const QString &path);

    // Declared before the client, so it is destroyed after it and the process outlives the client
    // that talks to it.
    std::unique_ptr<SandboxProcess> m_sandbox;
    std::unique_ptr<netdisk::Client> m_client;
    // Kept so that tests can build further clients that differ from the shared one only in their
    // token.
    netdisk::Endpoints m_endpoints;
    // Deleted with its contents at the end of the run. Files written by one test stay for the
    // later ones, hence the different local names.
    QTemporaryDir m_dir;
};

void TestNetdisk::initTestCase() {
    m_sandbox = std::make_unique<SandboxProcess>();
    QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
    const auto account = m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001})");
    QCOMPARE(account.status, 200);
    m_endpoints.apiBaseUrl = QUrl(m_sandbox->clientSetting(u"cloudDisk/apiBaseUrl"_s));
    m_endpoints.uploadBaseUrl = QUrl(m_sandbox->clientSetting(u"cloudDisk/uploadBaseUrl"_s));
    // The sandbox's own CA has to be passed along, or TLS verification in the client would reject
    // its certificate.
    m_endpoints.extraCaCertificates = QSslCertificate::fromPath(m_sandbox->caPath());
    m_client =
        std::make_unique<netdisk::Client>(m_endpoints, account.body.value(u"accessToken"_s).toString());
}

void TestNetdisk::init() {
    // A failed check returns from a test at once and can leave the clock shifted or a fault armed,
    // so the reset is done before each test rather than at the end of the test that made the
    // change.
    m_sandbox->setClockOffset(0);
    m_sandbox->clearFaults();
    // The disk keeps a second list of faults, set through its own address, which is cleared
    // separately.
    m_sandbox->call("DELETE", u"/sandbox/netdisk/faults"_s);
}

// Returns the local path, or an empty string when the file cannot be opened or is written short.
// The QFile is closed on return, so buffered bytes are on disk before a caller uploads them. An
// existing file of that name is replaced.
QString TestNetdisk::writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

bool TestNetdisk::exists(const QString &path) {
    // section(0, -2) cuts off the last component, so "/a/b/c.jpg" lists "/a/b". A listing that
    // fails counts as "not there", which makes the answer false for a file whose parent folder was
    // not created.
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
    QStringList sorted = names;
    sorted.sort();
    QCOMPARE(names, sorted);
    // Names could come back sorted by chance, so the request itself is checked for the order and
    // limit the client asked for.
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
    // With true as the second argument, pictures in subfolders are included. The order folder
    // holds only its two subfolders, so the same call with false finds nothing.
    const auto all = wait(client().listImages(order, true, 1, 2000));
    QVERIFY2(all, qPrintable(all.failure().toString()));
    QCOMPARE(all.value().size(), 6); // three pictures, original and compressed copy
    const auto direct = wait(client().listImages(order, false, 1, 2000));
    QVERIFY(direct);
    QVERIFY(direct.value().isEmpty());
    const auto limited = wait(client().listImages(order, true, 1, 2));
    QCOMPARE(limited.value().size(), 2);
    // A folder that does not exist gives an empty success here, not a failure.
    const auto missing = wait(client().listImages(u"/apps/Tarnwick/none"_s, true, 1, 100));
    QVERIFY(missing);
    QVERIFY(missing.value().isEmpty());
}

void TestNetdisk::createFolderRefusesExisting() {
    // The name mixes Chinese characters, a space and a plus sign. In a form body an unencoded plus
    // is read as a space, so the path in the answer shows whether the encoding held.
    const auto created = wait(client().createFolder(orderFolder + u"/新建 文件夹+1"_s));
    QVERIFY2(created, qPrintable(created.failure().toString()));
    QCOMPARE(created.value().path, orderFolder + u"/新建 文件夹+1"_s);
    QCOMPARE(created.value().isdir, 1);
    const auto again = wait(client().createFolder(orderFolder + u"/新建 文件夹+1"_s));
    QVERIFY(!again);
    QCOMPARE(again.failure().kind, FailureKind::Disk);
    QCOMPARE(again.failure().diskErrno, netdisk::Errno::exists);
    // Outside the application's folder the disk refuses by location, with a different errno from a
    // name clash.
    const auto outside = wait(client().createFolder(u"/elsewhere"_s));
    QCOMPARE(outside.failure().diskErrno, netdisk::Errno::noAccess);
}

void TestNetdisk::refusesUnknownToken() {
    // Same endpoints as the shared client, so the token is the only thing that can cause the
    // refusal.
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
    QCOMPARE(netdisk::partSizeForVipType(vip.value()), 32 * mib);
    // The account is shared with the tests that follow, so its type is put back to 0.
    m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001,"vipType":0})");
}

void TestNetdisk::uploadsInPartsAndDownloads() {
    // With 4 MiB parts, 9 MiB splits into 4, 4 and 1, which gives three part reports between the
    // two fixed ones at either end.
    const QByteArray bytes = patterned(9 * mib, 7);
    const QString local = writeFile(u"nine.jpg"_s, bytes);
    QList<std::pair<double, bool>> reports;
    // The remote path is given without its leading slash; the path checked below must have gained
    // it.
    const auto uploaded = wait(client().uploadFile(local, u"apps/Tarnwick/tests/原图/nine.jpg"_s, 4 * mib,
                                                   [&](double fraction, bool running) {
                                                       reports.append({fraction, running});
                                                   }));
    QVERIFY2(uploaded, qPrintable(uploaded.failure().toString()));
    QCOMPARE(uploaded.value().path, u"/apps/Tarnwick/tests/原图/nine.jpg"_s);
    QCOMPARE(uploaded.value().size, 9 * mib);
    QVERIFY(uploaded.value().fsId > 0);
    // 0.1 after precreate, one step per answered part by its share of the bytes (parts are
    // answered in any order), 0.9 before create, 1.0 at the end.
    QCOMPARE(reports.size(), 6);
    QCOMPARE(reports.first(), std::make_pair(0.1, true));
    QList<qint64> steps; // MiB
    for (qsizetype i = 1; i <= 3; ++i) {
        QVERIFY(reports[i].second);
        // Turns a progress step back into MiB. A 4 MiB part moves the fraction by 0.8 * 4 / 9,
        // about 0.356, and dividing by 0.8 and multiplying by 9 gives 4 again. Rounding absorbs
        // the floating-point error.
        steps << qRound64((reports[i].first - reports[i - 1].first) / 0.8 * 9);
    }
    std::sort(steps.begin(), steps.end());
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    QCOMPARE(steps, (QList<qint64>{1, 4, 4}));
    QCOMPARE(reports[4], std::make_pair(0.9, true));
    QCOMPARE(reports[5], std::make_pair(1.0, false));

    const auto meta = wait(client().fileMeta(uploaded.value().fsId));
    QVERIFY2(meta, qPrintable(meta.failure().toString()));
    QCOMPARE(meta.value().filename, u"nine.jpg"_s);
    const QString target = netdisk::safeLocalPath(m_dir.path(), meta.value().filename);
    const auto downloaded = wait(client().download(meta.value().dlink, target, meta.value().size));
    QVERIFY2(downloaded, qPrintable(downloaded.failure().toString()));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    // The link alone is not enough: another account's token is refused.
    netdisk::Client stranger(m_endpoints, u"not-a-token"_s);
    const auto refused = wait(stranger.download(meta.value().dlink, m_dir.filePath(u"other.jpg"_s), -1));
    QVERIFY(!refused);
    QCOMPARE(refused.failure().httpStatus, 403);
    // A refused download must not leave even an empty file at the target.
    QVERIFY(!QFile::exists(m_dir.filePath(u"other.jpg"_s)));
}

void TestNetdisk::moveKeepsBothOnClash() {
    const QString local = writeFile(u"move.jpg"_s, patterned(1000, 3));
    QVERIFY(wait(client().uploadFile(local, orderFolder + u"/a/move.jpg"_s, 4 * mib)));
    QVERIFY(wait(client().uploadFile(local, orderFolder + u"/b/move.jpg"_s, 4 * mib)));
    const auto moved =
        wait(client().move({{orderFolder + u"/a/move.jpg"_s, orderFolder + u"/b"_s, u"move.jpg"_s}}));
    QVERIFY2(moved, qPrintable(moved.failure().toString()));
    const auto listing = wait(client().listFolder(orderFolder + u"/b"_s));
    QVERIFY(listing);
    // Both files are still in b: one keeps the name move.jpg and the other was given a different
    // one, since two entries cannot be the same path.
    QCOMPARE(listing.value().size(), 2);
    QVERIFY(exists(orderFolder + u"/b/move.jpg"_s));
    QVERIFY(!exists(orderFolder + u"/a/move.jpg"_s));

    const auto missing =
        wait(client().move({{orderFolder + u"/a/none.jpg"_s, orderFolder + u"/b"_s, u"x.jpg"_s}}));
    QVERIFY(!missing);
    // The single entry of this batch names a missing source, and the whole call then counts as
    // failed.
    QCOMPARE(missing.failure().diskErrno, netdisk::Errno::batchPartial);
}

void TestNetdisk::failedUploadIsNeverReported_data() {
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<int>("kind");
    // Every time: the network stack itself resends a request whose reused connection drops, and
    // such a resent part is verified like any other.
    QTest::newRow("part connection drops")
        << u"/sandbox/faults"_s << QByteArray(R"({"path":"/rest/2.0/pcs/superfile2","drop":true,"times":-1})")
        << int(FailureKind::Transport);
    // One failed answer is enough to fail the upload. If the client resent a part after a 500, the
    // second try would succeed and this row would no longer hold.
    QTest::newRow("part answered 500")
        << u"/sandbox/faults"_s << QByteArray(R"({"path":"/rest/2.0/pcs/superfile2","status":500,"times":1})")
        << int(FailureKind::HttpStatus);
    QTest::newRow("part corrupted on the way")
        << u"/sandbox/netdisk/faults"_s << QByteArray(R"({"method":"upload","corrupt":true,"times":1})")
        << int(FailureKind::DigestMismatch);
    // The status is 500 as in the row above, but it is injected through the disk's own fault list
    // and the client is expected to report it as Disk, not HttpStatus.
    QTest::newRow("create answered 500")
        << u"/sandbox/netdisk/faults"_s << QByteArray(R"({"method":"create","status":500,"times":1})")
        << int(FailureKind::Disk);
}

void TestNetdisk::failedUploadIsNeverReported() {
    QFETCH(QString, faultPath);
    QFETCH(QByteArray, fault);
    QFETCH(int, kind);
    // With 4 MiB parts this makes two parts, of 4 and 2 MiB.
    const QString local = writeFile(u"fault.jpg"_s, patterned(6 * mib, 11));
    // The row's name is part of the path, so a file from one row cannot be mistaken for the result
    // of another.
    const QString remote =
        orderFolder + u"/faults/"_s + QString::fromLatin1(QTest::currentDataTag()) + u".jpg"_s;
    // If the fault were not accepted, the upload would simply succeed, so arming it is checked
    // first.
    QCOMPARE(m_sandbox->call("POST", faultPath, fault).status, 200);
    QList<std::pair<double, bool>> reports;
    const auto uploaded =
        wait(client().uploadFile(local, remote, 4 * mib, [&](double fraction, bool running) {
            reports.append({fraction, running});
        }));
    QVERIFY(!uploaded);
    QCOMPARE(int(uploaded.failure().kind), kind);
    QVERIFY(!reports.isEmpty());
    // A failed upload also ends with (1.0, false). The pair means that the transfer is over, not
    // that it worked; only the returned result tells that.
    QCOMPARE(reports.last(), std::make_pair(1.0, false));
    QVERIFY(!exists(remote));
}

void TestNetdisk::diskRefusesPartsThatDifferFromPrecreate() {
    // A part whose bytes differ from the digest announced at precreate never becomes a file.
    HandUpload upload(*m_sandbox, client().accessToken(), orderFolder + u"/raw.jpg"_s);
    const QString announced = md5Hex("expected");
    QVERIFY(!upload.precreate(8, {announced}, announced).isEmpty());
    // The disk takes the part and answers the digest of what it received. The comparison with the
    // announced digest shows only at create.
    const QString stored = upload.sendPart(0, "other");
    QCOMPARE(stored, md5Hex("other"));
    // Create lists the digest of the stored part, not the announced one. Agreeing with what was
    // stored is not enough to get past the check against precreate.
    QCOMPARE(upload.create(8, {stored}).value(u"errno"_s).toInt(), netdisk::Errno::partsMissing);
    QVERIFY(!exists(orderFolder + u"/raw.jpg"_s));
}

// The disk puts the parts together in order whatever order they come in; the latest upload of a
// part counts, and the whole file must have the digest announced at precreate.
void TestNetdisk::partsAssembleInAnyOrder_data() {
    QTest::addColumn<QString>("sends"); // part numbers in the order sent, "x": bytes other than announced
    QTest::addColumn<bool>("announcedWholeDigest");
    QTest::addColumn<bool>("created");
    QTest::newRow("in order") << u"0 1 2"_s << true << true;
    QTest::newRow("last part first") << u"2 0 1"_s << true << true;
    QTest::newRow("backwards") << u"2 1 0"_s << true << true;
    QTest::newRow("part sent again") << u"1 0 1 2 0"_s << true << true;
    QTest::newRow("wrong bytes, then right ones") << u"0 1x 2 1"_s << true << true;
    // Part 2 arrives intact and is replaced by wrong bytes before parts 0 and 1 come in. The next
    // row replaces a part after all three have arrived.
    QTest::newRow("early part replaced by wrong bytes") << u"2 2x 0 1"_s << true << false;
    QTest::newRow("assembled part replaced by wrong bytes") << u"0 1 2 1x"_s << true << false;
    QTest::newRow("whole-file digest differs") << u"0 1 2"_s << false << false;
}

void TestNetdisk::partsAssembleInAnyOrder() {
    QFETCH(QString, sends);
    QFETCH(bool, announcedWholeDigest);
    QFETCH(bool, created);
    // Three parts; the first 256 KiB (the slice digest) lie inside the first one.
    const PartedFile sent({patterned(300 * 1024, 1), patterned(300 * 1024, 2), patterned(100 * 1024, 3)});
    const auto &[parts, whole, blocks] = sent;
    const QString remote =
        orderFolder + u"/order/"_s + QString::fromLatin1(QTest::currentDataTag()) + u".bin"_s;
    HandUpload upload(*m_sandbox, client().accessToken(), remote);
    // For the mismatch row the digest is taken over all but the last byte, so it is well formed
    // but belongs to another file.
    const QString wholeMd5 = announcedWholeDigest ? md5Hex(whole) : md5Hex(whole.left(whole.size() - 1));
    QVERIFY(!upload.precreate(whole.size(), blocks, wholeMd5, md5Hex(whole.left(256 * 1024))).isEmpty());
    for (const QString &send : sends.split(u' ')) {
        // Only the first character is the part number, so rows can name parts 0 to 9. The wrong
        // bytes have the length of the real part and a seed used by none of them, so content alone
        // differs.
        const int partseq = send.left(1).toInt();
        const QByteArray bytes = send.endsWith(u'x') ? patterned(parts[partseq].size(), 99) : parts[partseq];
        QCOMPARE(upload.sendPart(partseq, bytes), md5Hex(bytes));
    }
    // The block list is the announced one in each row, including those where wrong bytes were
    // stored, so a refusal comes from what the disk holds and not from this request.
    const QJsonObject create = upload.create(whole.size(), blocks);
    if (!created) {
        QCOMPARE(create.value(u"errno"_s).toInt(), netdisk::Errno::partsMissing);
        QVERIFY(!exists(remote));
        return;
    }
    QCOMPARE(create.value(u"errno"_s).toInt(), 0);
    QCOMPARE(create.value(u"md5"_s).toString(), md5Hex(whole));
    const auto meta = wait(client().fileMeta(create.value(u"fs_id"_s).toInteger()));
    QVERIFY2(meta, qPrintable(meta.failure().toString()));
    const QString target = m_dir.filePath(u"assembled.bin"_s);
    QVERIFY(wait(client().download(meta.value().dlink, target, whole.size())));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == whole);
}

// Parts put together before a restart of the disk still count; the whole-file digest is then
// taken from what was assembled.
void TestNetdisk::assemblySurvivesRestart() {
    // This test stops and restarts the disk, so it uses a sandbox and data folder of its own
    // instead of the shared ones.
    QTemporaryDir dataDir;
    const QString data = dataDir.filePath(u"sandbox"_s);
    const PartedFile sent({patterned(200 * 1024, 4), patterned(200 * 1024, 5), patterned(50 * 1024, 6)});
    const auto &[parts, whole, blocks] = sent;
    auto before = std::make_unique<SandboxProcess>(data);
    QVERIFY2(before->isReady(), qPrintable(before->errorString()));
    const QString token = before->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001})")
                              .body.value(u"accessToken"_s)
                              .toString();
    HandUpload upload(*before, token, orderFolder + u"/restart.bin"_s);
    QVERIFY(!upload.precreate(whole.size(), blocks, md5Hex(whole)).isEmpty());
    QCOMPARE(upload.sendPart(0, parts[0]), blocks[0]);
    // Part 1 is left out, so the disk stops with a gap: part 0 can already be in place, while part
    // 2 still waits for the one before it.
    QCOMPARE(upload.sendPart(2, parts[2]), blocks[2]);
    // The first process has to end before a second one opens the same data folder.
    before->stop();

    SandboxProcess after(data);
    QVERIFY2(after.isReady(), qPrintable(after.errorString()));
    // The upload goes on with the token and upload id issued by the first process, so both must
    // have survived in the data folder.
    upload.useSandbox(after);
    QCOMPARE(upload.sendPart(1, parts[1]), blocks[1]);
    const QJsonObject create = upload.create(whole.size(), blocks);
    QCOMPARE(create.value(u"errno"_s).toInt(), 0);
    QCOMPARE(create.value(u"md5"_s).toString(), md5Hex(whole));
    QCOMPARE(create.value(u"size"_s).toInteger(), whole.size());
}

void TestNetdisk::quotaExceeded() {
    // The quota is 1 MiB and the file below is 2 MiB, so it cannot fit even on an empty disk.
    const auto account =
        m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":20001,"quotaBytes":1048576})");
    netdisk::Client buyer(m_endpoints, account.body.value(u"accessToken"_s).toString());
    const QString local = writeFile(u"big.jpg"_s, patterned(2 * mib, 5));
    const auto uploaded = wait(buyer.uploadFile(local, u"/apps/Tarnwick/big.jpg"_s, 4 * mib));
    QVERIFY(!uploaded);
    QCOMPARE(uploaded.failure().diskErrno, netdisk::Errno::quotaFull);
}

// Posting the same user again changes the quota and leaves the account usable with the token
// handed out earlier; replaceCountsTheReplacedFile() relies on this to lower a quota halfway
// through an upload.
QString TestNetdisk::accountToken(qint64 userId, qint64 quotaBytes) {
    return m_sandbox
        ->call("POST", u"/sandbox/netdisk/account"_s,
               QJsonDocument(QJsonObject{{u"userId"_s, userId}, {u"quotaBytes"_s, quotaBytes}}).toJson())
        .body.value(u"accessToken"_s)
        .toString();
}

// Sends only the user id, so no new quota goes along, and reads the usage from the answer. A
// missing value reads as 0.
qint64 TestNetdisk::usedBytes(qint64 userId) {
    return m_sandbox
        ->call("POST", u"/sandbox/netdisk/account"_s,
               QJsonDocument(QJsonObject{{u"userId"_s, userId}}).toJson())
        .body.value(u"usedBytes"_s)
        .toInteger();
}

// An overwriting create is one step: the quota counts the file it replaces, and a refused
// replacement leaves the old file as it was.
void TestNetdisk::replaceCountsTheReplacedFile_data() {
    QTest::addColumn<qint64>("user"); // one account per row: each starts empty
    QTest::addColumn<qint64>("quotaAtCreate");
    QTest::addColumn<bool>("replaced");
    // The old file has 600 KiB and the new one 900. Together they make 1500 and exceed the 1000
    // KiB quota, but the new one alone fits. In the next row 900 is over 800 even with the old
    // file gone.
    QTest::newRow("fits once the old file is gone") << qint64(20002) << qint64(1000 * 1024) << true;
    QTest::newRow("too large even without the old file") << qint64(10002) << qint64(800 * 1024) << false;
}

void TestNetdisk::replaceCountsTheReplacedFile() {
    QFETCH(qint64, user);
    QFETCH(qint64, quotaAtCreate);
    QFETCH(bool, replaced);
    // 2 MiB leaves room for both files, 1500 of 2048 KiB, so precreate and the part upload go
    // through under this quota.
    const QString token = accountToken(user, 2 * mib);
    const QString remote =
        u"/apps/Tarnwick/replace-"_s + QString::fromLatin1(QTest::currentDataTag()) + u".bin"_s;
    const QByteArray old = patterned(600 * 1024, 21);
    const QJsonObject first = handStore(*m_sandbox, token, remote, old);
    QCOMPARE(first.value(u"errno"_s).toInt(), 0);
    const qsizetype filesBefore = storedFileCount(*m_sandbox);

    const QByteArray newer = patterned(900 * 1024, 22);
    HandUpload upload(*m_sandbox, token, remote);
    QVERIFY(!upload.precreate(newer.size(), {md5Hex(newer)}, md5Hex(newer)).isEmpty());
    QCOMPARE(upload.sendPart(0, newer), md5Hex(newer));
    // The quota is lowered only now, after the part is stored, so that the decision falls to
    // create.
    accountToken(user, quotaAtCreate);
    const QJsonObject create = upload.create(newer.size(), {md5Hex(newer)}, 3);

    netdisk::Client owner(m_endpoints, token);
    const auto listing = wait(owner.listFolder(u"/apps/Tarnwick"_s));
    QVERIFY(listing);
    const auto at = std::find_if(listing.value().cbegin(), listing.value().cend(),
                                 [&](const netdisk::CloudDiskFile &file) { return file.path == remote; });
    QVERIFY(at != listing.value().cend());
    const auto meta = wait(owner.fileMeta(at->fsId));
    QVERIFY(meta);
    const QString target = m_dir.filePath(u"replaced.bin"_s);
    QVERIFY(wait(owner.download(meta.value().dlink, target, meta.value().size)));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (replaced) {
        QCOMPARE(create.value(u"errno"_s).toInt(), 0);
        QCOMPARE(create.value(u"path"_s).toString(), remote);
        QVERIFY(file.readAll() == newer);
        QCOMPARE(usedBytes(user), qint64(newer.size()));
    } else {
        QCOMPARE(create.value(u"errno"_s).toInt(), netdisk::Errno::quotaFull);
        // The same fs_id shows that the old entry was left alone, rather than removed and put
        // back.
        QCOMPARE(at->fsId, first.value(u"fs_id"_s).toInteger());
        QVERIFY(file.readAll() == old);
        QCOMPARE(usedBytes(user), qint64(old.size()));
    }
    QCOMPARE(storedFileCount(*m_sandbox), filesBefore); // the replaced bytes are gone, not left behind
}

// Sizes whose part count or quota sum does not fit in 64 bits are refused, not wrapped.
void TestNetdisk::precreateRefusesImpossibleSizes_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("blocks");
    QTest::newRow("largest 64-bit size, one part") << std::numeric_limits<qint64>::max() << 1;
    QTest::newRow("largest 64-bit size, most parts") << std::numeric_limits<qint64>::max() << 2048;
    // Leaves exactly 4 MiB below the 64-bit limit: adding up to that much still fits, and a larger
    // sum would wrap.
    QTest::newRow("just under the largest size") << std::numeric_limits<qint64>::max() - 4 * mib << 2048;
    QTest::newRow("negative") << qint64(-1) << 1;
}

void TestNetdisk::precreateRefusesImpossibleSizes() {
    QFETCH(qint64, size);
    QFETCH(int, blocks);
    HandUpload upload(*m_sandbox, client().accessToken(), orderFolder + u"/huge.bin"_s);
    // One digest repeated as often as the row asks. Only the length of the list matters, since no
    // part is sent.
    const QStringList digests(blocks, md5Hex("part"));
    QVERIFY(upload.precreate(size, digests, md5Hex("whole")).isEmpty());
    // An errno must really be present: an empty answer, as from a disk that had stopped, would
    // read as 0 and fail here.
    QVERIFY(upload.lastReply().value(u"errno"_s).toInt() != 0);
    // The disk is still there to answer.
    QVERIFY(wait(client().listFolder(u"/apps/Tarnwick"_s)));
}

// What an open upload announced is held for it: a second session that would not fit beside the
// first is refused until the first is done or abandoned.
void TestNetdisk::openUploadsCountTowardQuota() {
    const qint64 user = 20003;
    // Of 10 MiB, the first session holds 8. A second 8 MiB session does not fit in the remaining
    // 2, while the 2 MiB one fits exactly, which also shows that the refused session holds
    // nothing.
    const QString token = accountToken(user, 10 * mib);
    const QStringList twoParts{md5Hex("a"), md5Hex("b")};
    HandUpload first(*m_sandbox, token, u"/apps/Tarnwick/session-1.bin"_s);
    const QString firstId = first.precreate(8 * mib, twoParts, md5Hex("ab"));
    QVERIFY(!firstId.isEmpty());
    HandUpload second(*m_sandbox, token, u"/apps/Tarnwick/session-2.bin"_s);
    QVERIFY(second.precreate(8 * mib, twoParts, md5Hex("ab")).isEmpty());
    QCOMPARE(second.lastReply().value(u"errno"_s).toInt(), netdisk::Errno::quotaFull);
    HandUpload small(*m_sandbox, token, u"/apps/Tarnwick/session-3.bin"_s);
    QVERIFY(!small.precreate(2 * mib, {md5Hex("c")}, md5Hex("c")).isEmpty());

    // An abandoned session expires and gives its room back.
    m_sandbox->setClockOffset(25LL * 3600 * 1000);
    const QString later = second.precreate(8 * mib, twoParts, md5Hex("ab"));
    m_sandbox->setClockOffset(0);
    QVERIFY(!later.isEmpty());
    // Read with the clock back at zero, when the first session would be young again, so its
    // absence means it was removed and not merely passed over for its age.
    const QJsonArray open =
        m_sandbox->call("GET", u"/sandbox/netdisk/uploads"_s).body.value(u"uploads"_s).toArray();
    QVERIFY(std::none_of(open.cbegin(), open.cend(), [&](const QJsonValue &session) {
        return session.toObject().value(u"uploadId"_s).toString() == firstId;
    }));
}

void TestNetdisk::openUploadsAreCappedPerAccount() {
    // With 8 GiB of quota and at most 200 sessions of 10 bytes each, room cannot be the reason for
    // a refusal; only the number of sessions can.
    const QString token = accountToken(20005, 8LL * 1024 * mib);
    int accepted = 0;
    QJsonObject refusal;
    // Stops at the first refusal; an empty object stands for "none yet". The bound of 200 keeps
    // the loop finite if no session is refused.
    for (int i = 0; i < 200 && refusal.isEmpty(); ++i) {
        // The object goes away at the end of each pass, but nothing tells the disk, so the session
        // stays open there and counts toward the cap.
        HandUpload upload(*m_sandbox, token, u"/apps/Tarnwick/many-%1.bin"_s.arg(i));
        if (upload.precreate(10, {md5Hex("x")}, md5Hex("x")).isEmpty())
            refusal = upload.lastReply();
        else
            ++accepted;
    }
    QVERIFY2(!refusal.isEmpty(), "every session was accepted");
    QVERIFY(accepted >= 8); // the client's own transfers always fit
    QVERIFY(refusal.value(u"errno"_s).toInt() != 0);
    // Once the earlier sessions have expired, they must no longer count toward the cap.
    m_sandbox->setClockOffset(25LL * 3600 * 1000);
    HandUpload afterwards(*m_sandbox, token, u"/apps/Tarnwick/many-after.bin"_s);
    const QString id = afterwards.precreate(10, {md5Hex("x")}, md5Hex("x"));
    m_sandbox->setClockOffset(0);
    QVERIFY(!id.isEmpty());
}

void TestNetdisk::overwritingMoveFreesTheOldBytes() {
    const qint64 user = 20004;
    const QString token = accountToken(user, 8LL * 1024 * mib);
    // The two sizes differ so that the usage afterwards tells which file remained: 300 KiB means
    // the moved one, 200 KiB the overwritten one.
    const QByteArray kept = patterned(300 * 1024, 31);
    const QByteArray overwritten = patterned(200 * 1024, 32);
    QCOMPARE(handStore(*m_sandbox, token, u"/apps/Tarnwick/a/x.bin"_s, kept).value(u"errno"_s).toInt(), 0);
    QCOMPARE(handStore(*m_sandbox, token, u"/apps/Tarnwick/b/x.bin"_s, overwritten).value(u"errno"_s).toInt(),
             0);
    const qsizetype filesBefore = storedFileCount(*m_sandbox);
    // The client's own move keeps both files on a clash, as moveKeepsBothOnClash() shows, so an
    // overwriting move is requested by hand.
    const QByteArray form =
        "async=0&ondup=overwrite&filelist=" +
        QUrl::toPercentEncoding(QStringLiteral(
            R"([{"path":"/apps/Tarnwick/a/x.bin","dest":"/apps/Tarnwick/b","newname":"x.bin"}])"));
    const QJsonObject moved =
        rawPost(*m_sandbox, u"/rest/2.0/xpan/file?method=filemanager&opera=move&access_token="_s + token,
                form, "application/x-www-form-urlencoded");
    QCOMPARE(moved.value(u"errno"_s).toInt(), 0);
    QCOMPARE(usedBytes(user), qint64(kept.size()));
    QCOMPARE(storedFileCount(*m_sandbox), filesBefore - 1);
}

// A large download the client takes slowly never sits whole in the sandbox's memory.
void TestNetdisk::downloadIsStreamed() {
    // Three times the 16 MiB growth allowed below, so a sandbox holding the whole body in memory
    // would be well over the limit.
    const QByteArray bytes = patterned(48 * mib, 41);
    const QString local = writeFile(u"large.bin"_s, bytes);
    const auto uploaded = wait(client().uploadFile(local, orderFolder + u"/large.bin"_s, 4 * mib));
    QVERIFY2(uploaded, qPrintable(uploaded.failure().toString()));
    const auto meta = wait(client().fileMeta(uploaded.value().fsId));
    QVERIFY(meta);
    QUrl link = meta.value().dlink;
    QUrlQuery query(link);
    // The raw socket bypasses the client, so the access token has to be added to the link here.
    query.addQueryItem(u"access_token"_s, client().accessToken());
    link.setQuery(query);

    // A bare socket is used because its read buffer can be capped. Once that is full it stops
    // reading, and the sandbox has to wait with most of the body still unsent.
    QSslSocket socket;
    socket.setReadBufferSize(64 * 1024); // a reader that takes nothing more
    socket.setSslConfiguration(m_sandbox->tlsTrustingSandbox());
    socket.connectToHostEncrypted(u"127.0.0.1"_s, m_sandbox->port());
    QVERIFY(socket.waitForEncrypted(5000));
    // Gives the process time to settle after the TLS handshake, so the baseline does not miss
    // memory that the connection itself takes.
    QTest::qWait(300);
    const qint64 before = m_sandbox->residentBytes();
    // Zero or less would mean that memory could not be measured, and the growth computed below
    // would then prove nothing.
    QVERIFY(before > 0);
    // Stripping scheme and authority leaves the path and query, which is the form an HTTP/1.1
    // request line needs.
    socket.write("GET " + link.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: pan.baidu.com\r\n\r\n");
    // qWait() keeps the event loop running, so the socket fills up to its cap while nothing here
    // takes data out of it.
    QTest::qWait(1500);
    const qint64 grown = m_sandbox->residentBytes() - before;
    QVERIFY2(grown < 16 * mib, qPrintable(u"the sandbox grew by %1 MiB"_s.arg(grown / mib)));
    QVERIFY(socket.bytesAvailable() > 0); // the download did start
    // Drops the connection with the body unread, instead of draining the remaining megabytes.
    socket.abort();

    // Taken at full speed, the streamed body is the file.
    const QString target = m_dir.filePath(u"large-copy.bin"_s);
    QVERIFY(wait(client().download(meta.value().dlink, target, meta.value().size)));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == bytes);
}

// A download link naming another host (even one the deployment's certificate would pass) gets
// neither the access token nor a request.
void TestNetdisk::tokenGoesToTheDiskHostsOnly() {
    const QString local = writeFile(u"hosts.jpg"_s, patterned(2000, 51));
    const auto uploaded = wait(client().uploadFile(local, orderFolder + u"/hosts.jpg"_s, 4 * mib));
    QVERIFY(uploaded);
    const auto meta = wait(client().fileMeta(uploaded.value().fsId));
    QVERIFY(meta);
    QUrl elsewhere = meta.value().dlink;
    // Only the host name changes. The port still leads to the sandbox on this machine, so a
    // request sent there would reach it and show up in its log.
    elsewhere.setHost(u"localhost"_s);
    // Emptied so that the check on requests() below sees only what this download attempt caused.
    m_sandbox->clearRequests();
    const QString target = m_dir.filePath(u"hosts-copy.jpg"_s);
    const auto refused = wait(client().download(elsewhere, target, meta.value().size));
    QVERIFY(!refused);
    QCOMPARE(refused.failure().kind, FailureKind::BadReply);
    QVERIFY(m_sandbox->requests(elsewhere.path()).isEmpty());
    QVERIFY(!QFile::exists(target));
    // The disk's own host still gets it.
    QVERIFY(wait(client().download(meta.value().dlink, target, meta.value().size)));
}

void TestNetdisk::shortDownloadIsFailure() {
    const QByteArray bytes = patterned(300 * 1024, 9);
    const QString local = writeFile(u"short.jpg"_s, bytes);
    const auto uploaded = wait(client().uploadFile(local, orderFolder + u"/short.jpg"_s, 4 * mib));
    QVERIFY(uploaded);
    const auto meta = wait(client().fileMeta(uploaded.value().fsId));
    QVERIFY(meta);
    const QString target = m_dir.filePath(u"short-target.jpg"_s);
    // The target already holds a file, so the end of the test can show that neither failed
    // download replaced or cut it.
    QVERIFY(writeFile(u"short-target.jpg"_s, "earlier content").size() > 0);

    // The fault applies to one request only, so the second download below gets the full body and
    // fails for its size alone.
    m_sandbox->setFault(meta.value().dlink.path(), {{u"truncate"_s, true}, {u"times"_s, 1}});
    const auto truncated = wait(client().download(meta.value().dlink, target, meta.value().size));
    QVERIFY(!truncated);
    QCOMPARE(truncated.failure().kind, FailureKind::ShortBody);

    // The server announcing fewer bytes than the metadata promised is short too.
    const auto wrongSize = wait(client().download(meta.value().dlink, target, meta.value().size + 1));
    QCOMPARE(wrongSize.failure().kind, FailureKind::ShortBody);

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("earlier content"));
}

// Runs the tests under QCoreApplication: the network code needs an event loop but no display. The
// .moc include after it is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestNetdisk)
#include "tst_netdisk.moc"
