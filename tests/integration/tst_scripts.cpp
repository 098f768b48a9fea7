// Shooting scripts against a real sandbox: the demo order's script in display order with its
// pictures in the bucket, saving a new shot twice, saving a reordered list, the 45 earlier shots
// paged 20 / 20 / 5, deleting, bad input, and another seller's order refused.
#include "tst_orders_client.h"

#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/download/urlToFileServe.h"
#include "services/getInfo/getScriptServe.h"
#include "services/updateInfo/updateScriptServe.h"

#include "testEnvironment.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {

constexpr qint64 scriptedOrder = 1001;    // the demo seller's, with four shots
constexpr qint64 emptyOrder = 1005;       // the demo seller's, without a script
constexpr qint64 otherStudioOrder = 1043; // 青柠摄影's, bought by the demo buyer

// The result keeps the order of the list, so comparing it with {1, 2, 3, 4} checks the positions
// of the shots and not just which sorts exist.
QList<int> sortsOf(const QList<MovieScriptData> &shots) {
    QList<int> sorts;
    for (const MovieScriptData &shot : shots)
        sorts << shot.sort;
    return sorts;
}

} // namespace

// The tests share one sandbox whose data is not reset between them, and Qt Test runs them in the
// order they are declared. Order 1005 must still be without links when
// aNewShotSavedTwiceIsUpdatedNotCreatedAgain starts, and order 1001 must still have its four shots
// until deletingRemovesTheShot takes one away. Moving or inserting a test can break those after
// it.
class ScriptsTest : public QObject {
    Q_OBJECT

    SandboxProcess m_sandbox;
    AppEvents m_events;
    // Alert texts in the order they were asked for. init() empties the list before each test
    // function and each data row, so counts hold for one row.
    QStringList m_alerts;

    // A failed read gives a warning and an empty list, so it is the caller's comparison of sizes
    // or sorts that makes the test fail.
    QList<MovieScriptData> read(qint64 orderId) {
        const OrderScriptRead result = QCoro::waitFor(GetScriptServe().orderScriptList(orderId));
        if (!result.shots)
            qWarning() << "read failed:" << result.failure;
        return result.shots.value_or(QList<MovieScriptData>());
    }

    // The links the sandbox holds for `orderId`.
    int linksAtSandbox(qint64 orderId) {
        // Counted in the sandbox's own state and not through GetScriptServe, so a link stored
        // twice shows up whatever the client's read makes of it.
        const QJsonArray links = m_sandbox.state()
                                     .value(u"modules"_s)
                                     .toObject()
                                     .value(u"scripts"_s)
                                     .toObject()
                                     .value(u"links"_s)
                                     .toArray();
        int count = 0;
        for (const QJsonValue &link : links)
            count += link.toObject().value(u"orderId"_s).toInteger() == orderId ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase() {
        // Qualified because inside the class the plain name finds QObject::connect first.
        QVERIFY(OrdersTestClient::connect(m_sandbox));
        connect(&m_events, &AppEvents::simpleAlertRequested, this,
                [this](const QString &t) { m_alerts << t; });
    }

    // Signing in again before each test undoes a change of account, such as the switch to the
    // buyer at the end of anotherSellersOrderIsRefused.
    void init() {
        signIn(m_sandbox, demoSeller);
        m_alerts.clear();
    }

    // First, while the history is as seeded.
    void theHistoryPagesTwentyTwentyFive() {
        GetScriptServe serve;
        QList<int> sizes;
        // Collected over all pages: 20 + 20 + 5 rows giving 45 different ids means that no shot
        // was served on two pages.
        QSet<qint64> ids;
        // The fourth page lies past the end and must come back as an empty list, not as a failed
        // read.
        for (int page = 1; page <= 4; ++page) {
            const auto shots = QCoro::waitFor(serve.historyScriptPage(page));
            QVERIFY(shots);
            sizes << int(shots->size());
            for (const MovieScriptData &shot : *shots)
                ids.insert(shot.relationId);
        }
        QCOMPARE(sizes, (QList<int>{20, 20, 5, 0}));
        QCOMPARE(ids.size(), 45);
        // Somebody else's history is not the caller's to read.
        const BackendOutcome other = QCoro::waitFor(
            BackendClient::shared().get(QString::fromUtf16(GetScriptServe::historyPath),
                                        {{u"page"_s, 1}, {u"pageSize"_s, 20}, {u"user_id"_s, otherSeller}}));
        // The request is built by hand because historyScriptPage is given just a page number. The
        // refusal is read from the code inside the envelope.
        QCOMPARE(other.envelope->code, 40300);
    }

    // Stored out of order, shown by sort, with pictures that really are in the bucket.
    void theDemoScriptIsShownBySortWithItsPictures() {
        const QList<MovieScriptData> shots = read(scriptedOrder);
        QCOMPARE(sortsOf(shots), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(shots.first().scriptId, 50002); // seeded second, sort 1
        QVERIFY(!shots.first().referenceImageList.isEmpty());
        const QString url = shots.first().referenceImageList.first().imageUrl;
        QVERIFY2(url.startsWith(m_sandbox.baseUrl()), qPrintable(url));
        // Fetching the picture and decoding it proves that the address leads to a real image. A
        // well-formed link alone would pass the check above.
        const QList<UrlFilePatch> files = QCoro::waitFor(UrlToFileServe::call({url}));
        QCOMPARE(files.size(), 1);
        QVERIFY(!QImage(files.first().file).isNull());
        QFile::remove(files.first().file);
    }

    void aNewShotSavedTwiceIsUpdatedNotCreatedAgain() {
        UpdateScriptServe serve(m_events);
        // Precondition for the count of 1 further down: no earlier test may have stored a shot in
        // this order.
        QCOMPARE(linksAtSandbox(emptyOrder), 0);
        MovieScriptData shot = MovieScriptData::blank();
        shot.sort = 1;
        // Curly quotes, a line break, an address with a query and non-ASCII text have to come back
        // unchanged in the comparisons below.
        shot.dialog = u"“看这边”，\n然后转身"_s;
        shot.externalLink = u"https://example.com/ref?a=1&b=二"_s;
        shot.referenceImageList = {{m_sandbox.baseUrl() + u"tarnwick-sandbox/resource/x.jpg"_s, 1}};
        const std::optional<MovieScriptData> first = QCoro::waitFor(serve.call(emptyOrder, shot));
        QVERIFY2(first, qPrintable(m_alerts.join(u'\n')));
        QVERIFY(first->scriptId > 0 && first->relationId > 0);
        // The copy starts from the returned shot, which carries the new scriptId and relationId.
        // Sending `shot` again would carry no ids to update by.
        MovieScriptData changed = *first;
        changed.notes = u"改了说明"_s;
        const std::optional<MovieScriptData> second = QCoro::waitFor(serve.call(emptyOrder, changed));
        QVERIFY(second);
        QCOMPARE(second->scriptId, first->scriptId);
        QCOMPARE(linksAtSandbox(emptyOrder), 1);

        const QList<MovieScriptData> stored = read(emptyOrder);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().notes, std::optional<QString>(u"改了说明"_s));
        QCOMPARE(stored.first().dialog, shot.dialog);
        QCOMPARE(stored.first().externalLink, shot.externalLink);
        QCOMPARE(stored.first().referenceImageList, shot.referenceImageList);
        QVERIFY(m_alerts.isEmpty());
    }

    void aReorderedListKeepsItsSorts() {
        UpdateScriptServe serve(m_events);
        QList<MovieScriptData> shots = read(scriptedOrder);
        QCOMPARE(shots.size(), 4);
        // Shots A, B, C, D become C, A, B, D with sorts 3, 1, 2, 4. The list is shown by sort, so
        // without the renumbering below the move would be lost on the next read.
        shots.move(2, 0);
        for (qsizetype i = 0; i < shots.size(); ++i)
            shots[i].sort = int(i) + 1;
        const qint64 moved = shots.first().scriptId;
        QVERIFY(QCoro::waitFor(serve.saveList(scriptedOrder, shots)));
        const QList<MovieScriptData> again = read(scriptedOrder);
        QCOMPARE(sortsOf(again), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(again.first().scriptId, moved);
        // Still four links: saving the list updated the existing ones and added none.
        QCOMPARE(linksAtSandbox(scriptedOrder), 4);
    }

    // Bad input stores nothing of the list, and says which member was wrong.
    void badShotsAreRefusedWhole_data() {
        QTest::addColumn<QString>("problem");
        QTest::newRow("plain http picture") << u"http"_s;
        QTest::newRow("six pictures") << u"six"_s;
        QTest::newRow("unknown link") << u"link"_s;
    }
    void badShotsAreRefusedWhole() {
        QFETCH(QString, problem);
        // The valid shot comes first in the list, so a save that stored shots one by one would
        // leave it behind and raise the link count.
        MovieScriptData good = MovieScriptData::blank();
        good.sort = 7;
        MovieScriptData bad = MovieScriptData::blank();
        if (problem == u"http"_s)
            bad.sceneImageList = {{u"http://example.com/a.jpg"_s, 1}};
        else if (problem == u"six"_s)
            for (int n = 1; n <= 6; ++n)
                bad.referenceImageList.append({u"https://example.com/%1.jpg"_s.arg(n), n});
        else
            bad.scriptId = bad.relationId = 999'999;
        // Measured instead of assumed to be 0, because an earlier test has already stored a shot
        // in this order.
        const int before = linksAtSandbox(emptyOrder);
        QVERIFY(!QCoro::waitFor(UpdateScriptServe(m_events).saveList(emptyOrder, {good, bad})));
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(linksAtSandbox(emptyOrder), before);
    }

    void deletingRemovesTheShot() {
        UpdateScriptServe serve(m_events);
        const QList<MovieScriptData> shots = read(scriptedOrder);
        // Both ids come from the read: relationId names the link to the order, scriptId the shot
        // itself.
        QVERIFY(QCoro::waitFor(serve.deleteScript(shots.last().relationId, shots.last().scriptId)));
        QCOMPARE(read(scriptedOrder).size(), shots.size() - 1);
        // A second deletion finds nothing.
        QVERIFY(!QCoro::waitFor(serve.deleteScript(shots.last().relationId, shots.last().scriptId)));
        // A single alert for two calls also shows that the successful deletion raised none.
        QCOMPARE(m_alerts, QStringList{u"镜头不存在"_s});
    }

    // Another studio's order: the read fails with the reason, the writes show it in an alert.
    void anotherSellersOrderIsRefused() {
        const OrderScriptRead result = QCoro::waitFor(GetScriptServe().orderScriptList(otherStudioOrder));
        QVERIFY(!result.shots);
        QCOMPARE(result.failure, u"无权访问该订单"_s);
        QVERIFY(
            !QCoro::waitFor(UpdateScriptServe(m_events).call(otherStudioOrder, MovieScriptData::blank())));
        // Even an empty list is refused, so the check of the order does not depend on there being
        // a shot to store.
        QVERIFY(!QCoro::waitFor(UpdateScriptServe(m_events).saveList(otherStudioOrder, {})));
        // One alert for each of the two writes. The read added none, since it hands its reason
        // back in `failure`.
        QCOMPARE(m_alerts, (QStringList{u"无权访问该订单"_s, u"无权访问该订单"_s}));
        // Its buyer may read it.
        signIn(m_sandbox, demoBuyer);
        QVERIFY(QCoro::waitFor(GetScriptServe().orderScriptList(otherStudioOrder)).shots);
    }
};

TW_TEST_GUILESS_MAIN(ScriptsTest)
#include "tst_scripts.moc"
