/*
 * Checks the storage behind an image cache: how a record becomes bytes and is read back, how named
 * boxes share one SQLite file, and how a box is trimmed to a size limit. The tests share the
 * ObjectStore singleton, so they open it on a folder, fill boxes with records that point at files,
 * and leave the closing to cleanup(). HiveServe then works on such a box, or its init() opens the
 * store itself and publishes the boxes in GlobalData. A box pointer is good only until the store
 * closes and has to be fetched again after reopening.
 */
#include "globalData.h"
#include "models/hiveAdapter/cachedImage.h"
#include "services/storage/hiveServe.h"
#include "services/storage/objectStore.h"

#include "storageTestSupport.h"
#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace StorageTestSupport;

using Entries = QList<QPair<QString, qint64>>; // key, file size in bytes (-1: the file is missing)

namespace {
constexpr qint64 MiB = 1'048'576;
constexpr qint64 GiB = 1'073'741'824;

// The folder above the client's own one. The last test puts a store directly in here to see init()
// move it into documents().
QString legacyDocuments() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The client's own folder under the documents, where the store lives.
QString documents() {
    return legacyDocuments() + u"/Tarnwick"_s;
}

// Sparse files: the length is real, the disk blocks are not.
bool makeFile(const QString &path, qint64 size) {
    // Opening creates the file empty and resize() then sets its length without writing data, which
    // keeps the rows with gigabyte files cheap. A failed open skips the resize and gives false.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}
} // namespace

class HiveTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Fills `box` with one record per entry pointing at a file of that size in `folder`.
    bool fill(ObjectBox &box, const QString &folder, const Entries &entries) {
        // The file name is the key's UTF-8 bytes in hex, so any key gives a valid name: "a"
        // becomes 61.jpg. The tests below rebuild the same name to look for the file, so both have
        // to change together.
        QDir().mkpath(folder);
        for (const auto &[key, size] : entries) {
            const QString path = folder + u"/"_s + QString::fromLatin1(key.toUtf8().toHex()) + u".jpg"_s;
            // A size of -1 skips the file but not the record below, which leaves a record that
            // points at nothing.
            if (size >= 0 && !makeFile(path, size))
                return false;
            if (!box.put(key, CachedImage{key, path}))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(u"Tarnwick"_s);
        QCoreApplication::setApplicationName(u"quorvane"_s);
        QVERIFY(m_dir.isValid());
    }
    // Qt Test runs this after each test function and each data row, also after one that failed
    // early, so the next one can open the singleton on another folder.
    void cleanup() { ObjectStore::instance().close(); }

    // Pins the exact bytes, because stores already on disk have to stay readable. Lengths take
    // four bytes, low byte first: 01 00 00 00 stands before the one byte of "k" and 02 00 00 00
    // before the two bytes of "/p".
    void recordEncodingIsFixed() {
        const CachedImage record{u"k"_s, u"/p"_s};
        QCOMPARE(record.encode().toHex(' '),
                 QByteArray("01 02 00 05 01 00 00 00 6b 01 05 02 00 00 00 2f 70"));
        // A key with multi-byte characters and a space, together with an empty local path, has to
        // survive the round trip.
        const CachedImage chinese{u"quorvbaidupan/apps/Tarnwick/订单 1/原图/未处理原图/a.jpg"_s, QString()};
        QCOMPARE(CachedImage::decode(chinese.encode()), std::optional(chinese));
    }

    // Most of the refused rows differ from "as written" in one respect, so a row that fails points
    // at the check that broke. Fields may come in either order, but both must be there, once, and
    // the bytes must end with the last field.
    void recordDecoding_data() {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as written") << QByteArray("0102 0005 01000000 6b 0105 02000000 2f70") << true;
        QTest::newRow("fields swapped") << QByteArray("0102 0105 02000000 2f70 0005 01000000 6b") << true;
        // The field count is raised to 03 to match the added field. Decoding has to step over a
        // field it does not know instead of giving up.
        QTest::newRow("unknown extra field")
            << QByteArray("0103 0005 01000000 6b 0105 02000000 2f70 0705 00000000") << true;
        QTest::newRow("other type id") << QByteArray("0202 0005 01000000 6b 0105 02000000 2f70") << false;
        // The count says 01 and one field follows, so the bytes agree with themselves; the row is
        // refused for the absent field alone.
        QTest::newRow("missing local path") << QByteArray("0101 0005 01000000 6b") << false;
        QTest::newRow("key twice") << QByteArray("0103 0005 01000000 6b 0105 02000000 2f70 0005 01000000 6b")
                                   << false;
        QTest::newRow("not a string") << QByteArray("0102 0004 01000000 6b 0105 02000000 2f70") << false;
        // The length claims far more bytes than the two that follow, so it has to be checked
        // against what is left before anything is read.
        QTest::newRow("length past the end")
            << QByteArray("0102 0005 01000000 6b 0105 ffffffff 2f70") << false;
        QTest::newRow("cut in a length") << QByteArray("0102 0005 01000000 6b 0105 0200") << false;
        QTest::newRow("trailing byte") << QByteArray("0102 0005 01000000 6b 0105 02000000 2f70 00") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void recordDecoding() {
        QFETCH(QByteArray, hex);
        QFETCH(bool, valid);
        // The spaces in the rows only group the bytes for the reader and are taken out first. The
        // record is dereferenced further down only for valid rows, after has_value() was compared.
        const std::optional<CachedImage> record =
            CachedImage::decode(QByteArray::fromHex(hex.replace(' ', "")));
        QCOMPARE(record.has_value(), valid);
        if (valid)
            QCOMPARE(*record, (CachedImage{u"k"_s, u"/p"_s}));
    }

    // The digest of the file a copy was made from travels with the record.
    void recordKeepsItsDigest() {
        const CachedImage record{u"quorvbaidupan/a.jpg"_s, u"/tmp/a.jpg"_s,
                                 u"0123456789abcdef0123456789abcdef"_s};
        const QByteArray bytes = record.encode();
        // Byte 1 holds the number of fields: 3 with a digest, 2 without.
        QCOMPARE(bytes.at(1), char(3));
        QCOMPARE(CachedImage::decode(bytes), std::optional<CachedImage>(record));
        // Written without one (an older record): two fields, as before.
        QCOMPARE((CachedImage{record.key, record.localPath}.encode().at(1)), char(2));
    }

    void boxesKeepRecordsApartAndAcrossReopen() {
        const QString folder = m_dir.filePath(u"boxes"_s);
        ObjectStore &store = ObjectStore::instance();
        QVERIFY2(store.open(folder), qPrintable(store.errorString()));
        store.registerAdapter<CachedImage>();
        ObjectBox *ordinary = store.openBox(u"ordinaryImageBox"_s);
        ObjectBox *everlasting = store.openBox(u"everlastingImageBox"_s);
        QCOMPARE(store.openBox(u"ordinaryImageBox"_s), ordinary);
        QVERIFY(ordinary->put(u"quorvbaidupan/b"_s, CachedImage{u"quorvbaidupan/b"_s, u"/tmp/b.jpg"_s}));
        QVERIFY(ordinary->put(u"quorvbaidupan/a"_s, CachedImage{u"quorvbaidupan/a"_s, u"/tmp/a.jpg"_s}));
        // A second put under the same key replaces the record: count() is still 2 after the
        // reopen, and the path read back is a2.jpg.
        QVERIFY(ordinary->put(u"quorvbaidupan/a"_s, CachedImage{u"quorvbaidupan/a"_s, u"/tmp/a2.jpg"_s}));
        QVERIFY(
            everlasting->put(u"quorvbaidupan/a"_s, CachedImage{u"quorvbaidupan/a"_s, u"/tmp/keep.jpg"_s}));
        // "b" was put before "a", yet keys() lists "a" first. Trimming depends on this ascending
        // order.
        QCOMPARE(ordinary->keys(), (QStringList{u"quorvbaidupan/a"_s, u"quorvbaidupan/b"_s}));
        QVERIFY(QFile::exists(folder + u"/tarnwick-object-store.sqlite"_s));

        // close() destroys the boxes, which the QPointer shows by turning null. The plain pointers
        // dangle from then on and are assigned anew after the reopen.
        QPointer<ObjectBox> watched(ordinary);
        store.close();
        QVERIFY(watched.isNull());
        QVERIFY(store.open(folder));
        ordinary = store.openBox(u"ordinaryImageBox"_s);
        everlasting = store.openBox(u"everlastingImageBox"_s);
        QCOMPARE(ordinary->count(), 2);
        QCOMPARE(ordinary->get(u"quorvbaidupan/a"_s)->localPath, u"/tmp/a2.jpg"_s);
        QCOMPARE(everlasting->get(u"quorvbaidupan/a"_s)->localPath, u"/tmp/keep.jpg"_s);
        QCOMPARE(everlasting->get(u"quorvbaidupan/b"_s), std::nullopt);
        QVERIFY(ordinary->remove(u"quorvbaidupan/a"_s));
        QVERIFY(!ordinary->contains(u"quorvbaidupan/a"_s));
        QVERIFY(everlasting->contains(u"quorvbaidupan/a"_s));
    }

    void recordOfAnotherTypeReadsAsNothing() {
        const QString folder = m_dir.filePath(u"typed"_s);
        ObjectStore &store = ObjectStore::instance();
        QVERIFY(store.open(folder));
        store.registerAdapter<CachedImage>();
        ObjectBox *box = store.openBox(u"ordinaryImageBox"_s);
        QVERIFY(box->put(u"key"_s, CachedImage{u"key"_s, u"/x"_s}));
        {
            // Changes the stored type behind the box's back, over the store's own named
            // connection. The inner block drops the query and the handle before cleanup() closes
            // the store, as Qt wants none left in use when a connection goes away.
            QSqlDatabase db = QSqlDatabase::database(u"tarnwick-object-store"_s);
            QSqlQuery query(db);
            QVERIFY(query.exec(u"UPDATE records SET type_id = 9 WHERE key = 'key'"_s));
        }
        // contains() looks at the key alone while get() also checks the type, so a key that is
        // present does not promise a record.
        QVERIFY(box->contains(u"key"_s));
        QCOMPARE(box->get(u"key"_s), std::nullopt);
    }

    // Files go in ascending key order until the rest fits the limit, and a total equal to the
    // limit fits. The sizes are chosen so that one byte more or less, or another order, would
    // remove different keys.
    void trimming_data() {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<int>("limitMB");
        QTest::addColumn<double>("size");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("exactly the limit")
            << Entries{{u"a"_s, 512 * MiB}, {u"b"_s, 512 * MiB}} << 1024 << double(GiB) << QStringList{};
        QTest::newRow("one byte over") << Entries{{u"a"_s, 512 * MiB}, {u"b"_s, 512 * MiB + 1}} << 1024
                                       << double(GiB + 1) << QStringList{u"a"_s};
        // The total is 1 GiB + 2. Without k1 it is 1 GiB + 1, still over; without k2 it is exactly
        // 1 GiB, so trimming stops and k3 stays although it was put in first.
        QTest::newRow("ascending key order, not insertion order")
            << Entries{{u"k3"_s, GiB}, {u"k1"_s, 1}, {u"k2"_s, 1}} << 1024 << double(GiB + 2)
            << QStringList{u"k1"_s, u"k2"_s};
        // As text "10" sorts before "9", so the large file goes and one byte remains. In number
        // order "9" would have gone.
        QTest::newRow("text order, not number order")
            << Entries{{u"9"_s, 1}, {u"10"_s, GiB}} << 1024 << double(GiB + 1) << QStringList{u"10"_s};
        QTest::newRow("missing file neither counted nor removed")
            << Entries{{u"a"_s, -1}, {u"b"_s, 1}, {u"c"_s, GiB}} << 1024 << double(GiB + 1)
            << QStringList{u"b"_s};
        QTest::newRow("only a missing file over a small limit")
            << Entries{{u"a"_s, -1}, {u"b"_s, MiB}} << 1 << double(MiB) << QStringList{};
        // From 5 MiB, removing "a" leaves 3 MiB and removing "c" leaves nothing. "b" has no file
        // to free, so its record is passed over.
        QTest::newRow("every file goes, the record without a file stays")
            << Entries{{u"a"_s, 2 * MiB}, {u"b"_s, -1}, {u"c"_s, 3 * MiB}} << 1 << double(5 * MiB)
            << QStringList{u"a"_s, u"c"_s};
        QTest::newRow("empty box") << Entries{} << 1024 << 0.0 << QStringList{};
    }
    void trimming() {
        QFETCH(Entries, entries);
        QFETCH(int, limitMB);
        QFETCH(double, size);
        QFETCH(QStringList, removed);
        // Each row gets a store folder of its own, named after its tag, so records of an earlier
        // row cannot count towards this one.
        const QString folder =
            m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        ObjectStore &store = ObjectStore::instance();
        QVERIFY(store.open(folder));
        store.registerAdapter<CachedImage>();
        ObjectBox *box = store.openBox(u"ordinaryImageBox"_s);
        ObjectBox *other = store.openBox(u"everlastingImageBox"_s);
        QVERIFY(fill(*box, folder + u"/ordinary"_s, entries));
        // At 2 GiB this box is over the limit in each row. Its count is still 1 at the end, which
        // shows that a trim touches only the box it was given.
        QVERIFY(fill(*other, folder + u"/everlasting"_s, {{u"a"_s, 2 * GiB}}));

        HiveServe hive(limitMB);
        QCOMPARE(QCoro::waitFor(hive.calculateStorageSize(*box)), size);
        QCoro::waitFor(hive.manageStorage(*box));
        for (const auto &[key, fileSize] : entries) {
            // Record and file go together: a removed key has lost both, a kept key still has its
            // record, and its file too unless there was none to begin with.
            const bool gone = removed.contains(key);
            QCOMPARE(box->contains(key), !gone);
            const QString path =
                folder + u"/ordinary/"_s + QString::fromLatin1(key.toUtf8().toHex()) + u".jpg"_s;
            QCOMPARE(QFile::exists(path), fileSize >= 0 && !gone);
        }
        QCOMPARE(other->count(), 1);
        QVERIFY(QCoro::waitFor(hive.calculateStorageSize(*box)) <= double(hive.limitBytes()) ||
                removed.size() == entries.size());
    }

    void trimmingOutlivesItsStarterAndStopsWhenTheStoreCloses() {
        const QString folder = m_dir.filePath(u"detached"_s);
        ObjectStore &store = ObjectStore::instance();
        QVERIFY(store.open(folder));
        store.registerAdapter<CachedImage>();
        ObjectBox *box = store.openBox(u"ordinaryImageBox"_s);
        QVERIFY(fill(*box, folder, {{u"a"_s, 2 * MiB}, {u"b"_s, 2 * MiB}}));
        {
            // The HiveServe is destroyed at the end of this block while its trim may still be
            // running, so the trim must not depend on that object. With a 1 MiB limit both 2 MiB
            // files have to go, and the check below polls the event loop until they have.
            auto hive = std::make_unique<HiveServe>(1);
            hive->manageStorage(*box); // not awaited, as start-up does
        }
        QTRY_COMPARE(box->count(), 0);

        // Closing the store while a trim may still wait for its sizes: the trim notices the box
        // is gone and stops; whatever it did is whole (file and record both there or both gone).
        QVERIFY(fill(*box, folder, {{u"c"_s, 2 * MiB}}));
        HiveServe(1).manageStorage(*box);
        store.close();
        // Gives a suspended trim time to resume and find its box destroyed. Either outcome is
        // accepted afterwards, so only agreement between the record and the file is compared; 63
        // is "c" in hex.
        QTest::qWait(200);
        QVERIFY(store.open(folder));
        QCOMPARE(store.openBox(u"ordinaryImageBox"_s)->contains(u"c"_s),
                 QFile::exists(folder + u"/63.jpg"_s));
    }

    void initOpensTheBoxesAndTrimsOnlyTheOrdinaryOne() {
        ObjectStore &store = ObjectStore::instance();
        QVERIFY(store.open(documents()));
        store.registerAdapter<CachedImage>();
        QVERIFY(fill(*store.openBox(u"ordinaryImageBox"_s), documents() + u"/cache"_s,
                     {{u"a"_s, MiB}, {u"b"_s, MiB}, {u"c"_s, MiB}}));
        QVERIFY(
            fill(*store.openBox(u"everlastingImageBox"_s), documents() + u"/kept"_s, {{u"x"_s, 5 * MiB}}));
        // Closed again so that init() has to open the store and the boxes by itself.
        store.close();
        QVERIFY(GlobalData::instance().ordinaryimageBox.isNull());

        HiveServe hive(2);
        QVERIFY2(QCoro::waitFor(hive.init()), qPrintable(hive.errorString()));
        GlobalData &global = GlobalData::instance();
        QVERIFY(global.ordinaryimageBox && global.everlastingimageBox);
        QCOMPARE(global.ordinaryimageBox->name(), u"ordinaryImageBox"_s);
        QCOMPARE(global.everlastingimageBox->name(), u"everlastingImageBox"_s);
        QCOMPARE(store.databasePath(), documents() + u"/tarnwick-object-store.sqlite"_s);
        // Three files of 1 MiB against a limit of 2 MiB: "a" goes and the rest fits exactly. The
        // check polls because the trim may still be running when init() returns. The other box
        // keeps its 5 MiB file.
        QTRY_COMPARE(global.ordinaryimageBox->keys(), (QStringList{u"b"_s, u"c"_s}));
        QCOMPARE(global.everlastingimageBox->keys(), QStringList{u"x"_s});
        QCOMPARE(global.everlastingimageBox->get(u"x"_s)->key, u"x"_s);
    }

    void damagedStoreIsSetAsideAndStartedAfresh() {
        const QString path = documents() + u"/tarnwick-object-store.sqlite"_s;
        // SQLite keeps -wal and -shm files beside a database. Leftovers from an earlier test must
        // not be paired with the garbage written below.
        for (const QString &file : QStringList{path, path + u"-wal"_s, path + u"-shm"_s})
            QFile::remove(file);
        const QByteArray garbage = QByteArray("not an object store ").repeated(300);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        file.close();

        HiveServe hive(1024);
        QVERIFY2(QCoro::waitFor(hive.init()), qPrintable(hive.errorString()));
        const QString copy = ObjectStore::instance().damagedCopyPath();
        QVERIFY(copy.startsWith(path + u".damaged-"_s));
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The damaged file has to be kept byte for byte under its new name, so that nothing in it
        // is lost by starting afresh.
        QCOMPARE(kept.readAll(), garbage);
        GlobalData &global = GlobalData::instance();
        QVERIFY(global.ordinaryimageBox && global.everlastingimageBox);
        QCOMPARE(global.ordinaryimageBox->count(), 0);
        // Shows that the new store takes writes and not merely that it opened. The modes checked
        // next give access to the owner alone, for the folder, the database and its log.
        QVERIFY(global.ordinaryimageBox->put(u"k"_s, CachedImage{u"k"_s, u"/nowhere"_s}));
        QCOMPARE(modeOf(documents()), 0700);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(path + u"-wal"_s), 0600);
    }

    void storeOfAnOlderClientMovesIntoTheClientsFolder() {
        ObjectStore &store = ObjectStore::instance();
        // Without this the client's folder would still hold the store of the tests before, and
        // init() would find one in both places.
        QDir(documents()).removeRecursively();
        QVERIFY(store.open(legacyDocuments()));
        store.registerAdapter<CachedImage>();
        QVERIFY(store.openBox(u"everlastingImageBox"_s)->put(u"x"_s, CachedImage{u"x"_s, u"/kept.jpg"_s}));
        // The old store has to be closed before init(), which works on the same singleton and is
        // to find a finished file.
        store.close();
        const QString legacy = legacyDocuments() + u"/tarnwick-object-store.sqlite"_s;
        QVERIFY(QFile::exists(legacy));

        HiveServe hive(1024);
        QVERIFY(QCoro::waitFor(hive.init()));
        QCOMPARE(store.databasePath(), documents() + u"/tarnwick-object-store.sqlite"_s);
        // The file is moved and not copied, so the old place is empty afterwards while the record
        // can be read from the new one.
        QVERIFY(!QFile::exists(legacy));
        QCOMPARE(GlobalData::instance().everlastingimageBox->get(u"x"_s)->localPath, u"/kept.jpg"_s);
    }
};

TW_TEST_GUILESS_MAIN(HiveTest)
#include "tst_hive.moc"
