/*
 * Checks MD5 digests for uploads and the cleaning of server-sent file names into local ones. The
 * digest tests generate repeatable bytes, pass them to computeUploadDigests as an open device or
 * as a path, and compare the results with MD5 texts hashed straight from slices of the same bytes.
 * The name tests compare safeBaseName and safeLocalPath with expected names, where an empty result
 * means that no usable name is left. Methods ending in _data supply the rows for the method they
 * are named after.
 */
#include "netdisk/safeFileName.h"
#include "netdisk/uploadDigests.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 mib = 1024 * 1024;

// The fixed start value makes the bytes the same on each run. The quint32 state wraps by
// definition, and the top byte is taken because the low bits of such a generator repeat quickly.
// Parts therefore differ in content, so a swapped or shifted part changes its MD5.
QByteArray patterned(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 0x9e3779b9u;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

QString md5(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
} // namespace

class TestNetdisk : public QObject {
    Q_OBJECT
private slots:
    void digestsSplitIntoParts_data();
    void digestsSplitIntoParts();
    void digestsOfFile();
    void digestsRefuseUnreadable();
    void safeBaseName_data();
    void safeBaseName();
    void safeLocalPathStaysInside();
};

void TestNetdisk::digestsSplitIntoParts_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("partSize");
    QTest::addColumn<QList<qint64>>("partLengths");
    QTest::newRow("9 MiB in 4 MiB parts") << 9 * mib << 4 * mib << QList<qint64>{4 * mib, 4 * mib, mib};
    QTest::newRow("exact multiple, no empty tail") << 8 * mib << 4 * mib << QList<qint64>{4 * mib, 4 * mib};
    // With 1000 bytes the slice covers the whole content, so sliceMd5 and contentMd5 are expected
    // to be equal.
    QTest::newRow("smaller than the slice") << qint64(1000) << 4 * mib << QList<qint64>{1000};
    QTest::newRow("odd part size") << qint64(3 * 1000 + 7) << qint64(1000)
                                   << QList<qint64>{1000, 1000, 1000, 7};
    // An empty file still yields one part, the MD5 of zero bytes, not an empty list.
    QTest::newRow("empty file") << qint64(0) << 4 * mib << QList<qint64>{0};
}

void TestNetdisk::digestsSplitIntoParts() {
    QFETCH(qint64, size);
    QFETCH(qint64, partSize);
    QFETCH(QList<qint64>, partLengths);
    const QByteArray bytes = patterned(size);
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));

    const std::optional<netdisk::UploadDigests> digests = netdisk::computeUploadDigests(buffer, partSize);
    QVERIFY(digests);
    QCOMPARE(digests->size, size);
    // QCOMPARE leaves the method on a mismatch, so the loop below can't index past the end of
    // partMd5s.
    QCOMPARE(digests->partMd5s.size(), partLengths.size());
    qint64 offset = 0;
    for (qsizetype i = 0; i < partLengths.size(); ++i) {
        QCOMPARE(digests->partMd5s[i], md5(QByteArrayView(bytes).sliced(offset, partLengths[i])));
        offset += partLengths[i];
    }
    QCOMPARE(digests->contentMd5, md5(bytes));
    // first() must not be asked for more bytes than the view holds, hence the minimum with the
    // size.
    QCOMPARE(digests->sliceMd5,
             md5(QByteArrayView(bytes).first(std::min<qint64>(size, netdisk::sliceBytes))));
}

void TestNetdisk::digestsOfFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"nine.bin"_s);
    const QByteArray bytes = patterned(9 * mib);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes buffered bytes to disk before the file is read again by path.
    file.close();
    const std::optional<netdisk::UploadDigests> digests = netdisk::computeUploadDigests(path, 4 * mib);
    QVERIFY(digests);
    QCOMPARE(digests->partMd5s, (QStringList{md5(QByteArrayView(bytes).first(4 * mib)),
                                             md5(QByteArrayView(bytes).sliced(4 * mib, 4 * mib)),
                                             md5(QByteArrayView(bytes).sliced(8 * mib))}));
    // The slice length is spelled out here, so a changed sliceBytes constant fails this test
    // although digestsSplitIntoParts follows the constant.
    QCOMPARE(digests->sliceMd5, md5(QByteArrayView(bytes).first(256 * 1024)));
}

void TestNetdisk::digestsRefuseUnreadable() {
    QVERIFY(!netdisk::computeUploadDigests(u"/nonexistent/file.jpg"_s, 4 * mib));
    QBuffer buffer;
    buffer.setData("abc");
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // The buffer is readable, so it is the part size of 0 that has to be refused.
    QVERIFY(!netdisk::computeUploadDigests(buffer, 0));
}

void TestNetdisk::safeBaseName_data() {
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"IMG_0001.jpg"_s << u"IMG_0001.jpg"_s;
    QTest::newRow("climbs out") << u"../../x.jpg"_s << u"x.jpg"_s;
    QTest::newRow("sub-folder") << u"a/b.jpg"_s << u"b.jpg"_s;
    QTest::newRow("backslashes") << u"..\\..\\evil.jpg"_s << u"evil.jpg"_s;
    QTest::newRow("absolute") << u"/etc/passwd"_s << u"passwd"_s;
    QTest::newRow("dot dot") << u".."_s << QString();
    QTest::newRow("dot") << u"."_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("trailing slash") << u"a/"_s << QString();
    // The device name is recognised despite its extension and, in the next row, in upper case; a
    // leading underscore defuses it.
    QTest::newRow("device name") << u"con.jpg"_s << u"_con.jpg"_s;
    QTest::newRow("device name upper") << u"LPT1"_s << u"_LPT1"_s;
    QTest::newRow("control and reserved") << u"a\nb:c?.jpg"_s << u"a_b_c_.jpg"_s;
    QTest::newRow("trailing dots and blanks") << u"photo.jpg. . "_s << u"photo.jpg"_s;
    QTest::newRow("chinese") << u"已精修/客户 01.jpg"_s << u"客户 01.jpg"_s;
}

void TestNetdisk::safeBaseName() {
    QFETCH(QString, serverName);
    QFETCH(QString, expected);
    QCOMPARE(netdisk::safeBaseName(serverName), expected);
}

void TestNetdisk::safeLocalPathStaysInside() {
    QTemporaryDir dir;
    const QString path = netdisk::safeLocalPath(dir.path(), u"../../x.jpg"_s);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QCOMPARE(QFileInfo(path).fileName(), u"x.jpg"_s);
    QVERIFY(netdisk::safeLocalPath(dir.path(), u".."_s).isEmpty());
}

QTEST_GUILESS_MAIN(TestNetdisk)
#include "tst_netdisk.moc"
