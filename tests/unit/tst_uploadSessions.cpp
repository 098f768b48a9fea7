// The open chunked uploads kept beside the transfer list: kept in memory once read, written on
// the store's storage thread, read again only from a store opened since.
#include "services/constantData/constantUploadSessions.h"
#include "services/storage/storage.h"
#include "utils/clock.h"

#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

netdisk::UploadSession session(const QString &remotePath, const QString &uploadId) {
    netdisk::UploadSession opened;
    opened.remotePath = remotePath;
    opened.uploadId = uploadId;
    opened.size = 9 * 1024 * 1024;
    opened.partSize = 4 * 1024 * 1024;
    opened.contentMd5 = u"0123456789abcdef0123456789abcdef"_s;
    opened.acknowledged = {{0, u"aa"_s}, {2, u"cc"_s}};
    return opened;
}

} // namespace

class UploadSessionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    ConstantUploadSessions &m_sessions = ConstantUploadSessions::instance();

    bool open(const QString &name) { return QCoro::waitFor(Storage::instance().init(m_dir.filePath(name))); }

private slots:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() {
        Storage::instance().close();
        Clock::install(nullptr);
    }

    // What was saved is there at once, comes back whole from the file after reopening, and is
    // gone after remove, on the file too.
    void savedSessionsOutliveTheStore() {
        QVERIFY(open(u"kept.sqlite"_s));
        m_sessions.save(session(u"/apps/Tarnwick/1_a/x.jpg"_s, u"up-1"_s));
        QCOMPARE(m_sessions.find(u"/apps/Tarnwick/1_a/x.jpg"_s)->uploadId, u"up-1"_s);

        Storage::instance().close();
        QVERIFY(open(u"kept.sqlite"_s));
        const std::optional<netdisk::UploadSession> reopened = m_sessions.find(u"/apps/Tarnwick/1_a/x.jpg"_s);
        QVERIFY(reopened);
        QCOMPARE(reopened->remotePath, u"/apps/Tarnwick/1_a/x.jpg"_s);
        QCOMPARE(reopened->size, 9 * 1024 * 1024);
        QCOMPARE(reopened->acknowledged, (QMap<qint64, QString>{{0, u"aa"_s}, {2, u"cc"_s}}));

        m_sessions.remove(u"/apps/Tarnwick/1_a/x.jpg"_s);
        QVERIFY(!m_sessions.find(u"/apps/Tarnwick/1_a/x.jpg"_s));
        Storage::instance().close();
        QVERIFY(open(u"kept.sqlite"_s));
        QVERIFY(!m_sessions.find(u"/apps/Tarnwick/1_a/x.jpg"_s));
    }

    // Another store has other sessions: nothing of the one before is kept in memory.
    void anotherStoreHasItsOwnSessions() {
        QVERIFY(open(u"first.sqlite"_s));
        m_sessions.save(session(u"/apps/Tarnwick/2_b/y.jpg"_s, u"up-2"_s));
        QVERIFY(open(u"second.sqlite"_s));
        QVERIFY(!m_sessions.find(u"/apps/Tarnwick/2_b/y.jpg"_s));
    }

    // A session the disk no longer keeps (older than a day) counts as none.
    void aDayOldSessionIsDropped() {
        QVERIFY(open(u"aged.sqlite"_s));
        m_sessions.save(session(u"/apps/Tarnwick/3_c/z.jpg"_s, u"up-3"_s));
        m_clock.advance(ConstantUploadSessions::lifetimeMs);
        QVERIFY(m_sessions.find(u"/apps/Tarnwick/3_c/z.jpg"_s));
        m_clock.advance(1);
        QVERIFY(!m_sessions.find(u"/apps/Tarnwick/3_c/z.jpg"_s));
    }
};

TW_TEST_GUILESS_MAIN(UploadSessionsTest)
#include "tst_uploadSessions.moc"
