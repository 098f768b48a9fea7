/*
 * Checks that script calls become the right requests and that replies become shots, tokens and
 * alerts, with a fake transport in place of the network. A test queues replies by path, runs a
 * service call to its end with QCoro::waitFor, then compares the result with the request the fake
 * captured. Replies queued for one path are used in the order they were queued, so that order
 * matters. The token and the user id live outside the services, which is why they are set before
 * the tests run.
 */
#include "models/script/movieScriptData.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/getInfo/getScriptServe.h"
#include "services/storage/storage.h"
#include "services/updateInfo/updateScriptServe.h"

#include "fakeBackendTransport.h"
#include "testEnvironment.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

const QString orderPath = u"/"_s + QString::fromUtf16(GetScriptServe::orderScriptPath);
const QString historyPath = QString::fromUtf16(GetScriptServe::historyPath);
const QString savePath = QString::fromUtf16(UpdateScriptServe::savePath);
const QString saveListPath = QString::fromUtf16(UpdateScriptServe::saveListPath);
const QString deletePath = QString::fromUtf16(UpdateScriptServe::deletePath);

// The entries keep the order of sorts, so a caller can hand in an unsorted group: pictures({2, 1},
// "s") gives s-2.jpg with sort 2, then s-1.jpg with sort 1.
QJsonArray pictures(const QList<int> &sorts, const QString &prefix) {
    QJsonArray list;
    for (int sort : sorts)
        list.append(
            QJsonObject{{u"image_url"_s, u"https://b/%1-%2.jpg"_s.arg(prefix).arg(sort)}, {u"sort"_s, sort}});
    return list;
}

// A complete, well-formed row. Id 7 gives relation_id 107, while id 0 gives 0 for both ids, as for
// a shot not stored yet. The reference pictures come as 2, 1, 3 and the scene pictures as 2, 1, so
// sorted and unsorted results differ.
QJsonObject shot(int sort, qint64 id = 0) {
    return {{u"camera_position"_s, u"平视"_s},
            {u"duration"_s, u"5秒"_s},
            {u"focal_length"_s, u"35mm"_s},
            {u"relation_id"_s, id ? id + 100 : 0},
            {u"script_id"_s, id},
            {u"light_image_list"_s, pictures({1}, u"l"_s)},
            {u"notes"_s, QJsonValue::Null},
            {u"posture_image_list"_s, QJsonArray()},
            {u"reference_image_list"_s, pictures({2, 1, 3}, u"r"_s)},
            {u"scene_image_list"_s, pictures({2, 1}, u"s"_s)},
            {u"shooting_scale"_s, u"特写"_s},
            {u"movement"_s, u"固定"_s},
            {u"music"_s, QJsonValue::Null},
            {u"dialog"_s, u"“你好”\n第二行"_s},
            {u"external_link"_s, u"https://example.com/a?b=1&c=2"_s},
            {u"sort"_s, sort}};
}

QJsonObject bodyOf(const FakeBackendTransport::Captured &request) {
    return QJsonDocument::fromJson(request.body).object();
}

QList<int> sortsOf(const QList<ScriptImageData> &list) {
    QList<int> sorts;
    for (const ScriptImageData &picture : list)
        sorts << picture.sort;
    return sorts;
}

} // namespace

class ScriptServicesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the transport that m_fake points into, so m_fake may be used only between init() and
    // cleanup().
    std::unique_ptr<FakeBackend> m_backend;
    FakeBackendTransport *m_fake = nullptr;
    AppEvents m_events;
    QStringList m_alerts;

private slots:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        // historyPages() expects this number back as user_id in its request.
        ConstantUserId::setCurrentUserId(42);
        connect(&m_events, &AppEvents::simpleAlertRequested, this,
                [this](const QString &t) { m_alerts << t; });
    }

    void init() {
        m_alerts.clear();
        // Two tests have the backend renew the token. It is put back here because a "renewed" left
        // by one of them would satisfy the other even if nothing had been renewed.
        QCoro::waitFor(TokenService::setData(u"session"_s));
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
    }

    void cleanup() { m_backend.reset(); }
    // Closed before the fixture and its m_dir go, because some platforms can't delete a file that
    // is still open.
    void cleanupTestCase() { Storage::instance().close(); }

    // Every key is read and written back under its name; null texts stay null, not empty.
    void shotRoundTrips() {
        const std::optional<MovieScriptData> decoded = MovieScriptData::fromJson(shot(2, 7));
        QVERIFY(decoded);
        QCOMPARE(decoded->scriptId, 7);
        QCOMPARE(decoded->relationId, 107);
        QVERIFY(!decoded->notes);
        QVERIFY(!decoded->isSelected);
        // The picture lists must come back as 2, 1, 3 too, so decoding keeps the order it finds;
        // sorting is left to the read of an order's script.
        QCOMPARE(decoded->toJson(), shot(2, 7));

        const QJsonObject blank = MovieScriptData::blank().toJson();
        for (const QString &key : {u"camera_position"_s, u"duration"_s, u"focal_length"_s, u"notes"_s,
                                   u"shooting_scale"_s, u"movement"_s, u"music"_s, u"dialog"_s})
            QCOMPARE(blank.value(key).toString(), u"无"_s);
        QCOMPARE(blank.value(u"external_link"_s), QJsonValue(u""_s));
        // A group without pictures is written as an empty array, not as null, which decoding
        // refuses, as the last row below shows for light_image_list.
        QCOMPARE(blank.value(u"reference_image_list"_s), QJsonValue(QJsonArray()));
    }

    void malformedShotsAreRefused_data() {
        // Each row spoils one key of an otherwise good shot. Undefined means that the key is taken
        // out, which is not the same as null: shot() sends null for notes and music and is
        // accepted.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("missing text") << u"music"_s << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("id as text") << u"script_id"_s << QJsonValue(u"7"_s);
        QTest::newRow("sort missing") << u"sort"_s << QJsonValue(QJsonValue::Undefined);
        // The flaw sits inside the list, yet the error must name the group, since the check looks
        // for scene_image_list in the text.
        QTest::newRow("picture without sort")
            << u"scene_image_list"_s
            << QJsonValue(QJsonArray{QJsonObject{{u"image_url"_s, u"https://b/x"_s}}});
        QTest::newRow("group not a list") << u"light_image_list"_s << QJsonValue(QJsonValue::Null);
    }
    void malformedShotsAreRefused() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject row = shot(1, 3);
        if (value.isUndefined())
            row.remove(key);
        else
            row.insert(key, value);
        QString error;
        QVERIFY(!MovieScriptData::fromJson(row, &error));
        QVERIFY2(error.contains(key), qPrintable(error));
    }

    // Shots by sort, and every picture group by sort, whatever order they came in.
    void theOrdersScriptIsShownBySort() {
        m_fake->replyEnvelope(orderPath, 0, QJsonArray{shot(3, 3), shot(1, 1), shot(2, 2)}, {}, u"renewed"_s);
        // The unnamed service lives until the end of the full expression, that is until waitFor()
        // has returned, so the coroutine doesn't outlive it.
        const OrderScriptRead read = QCoro::waitFor(GetScriptServe().orderScriptList(1001));
        QVERIFY(read.shots);
        QList<qint64> ids;
        for (const MovieScriptData &s : *read.shots)
            ids << s.scriptId;
        QCOMPARE(ids, (QList<qint64>{1, 2, 3}));
        QCOMPARE(sortsOf(read.shots->first().referenceImageList), (QList<int>{1, 2, 3}));
        // The address must move along with its sort: merely renumbering in place would leave
        // r-2.jpg first.
        QCOMPARE(read.shots->first().referenceImageList.first().imageUrl, u"https://b/r-1.jpg"_s);
        QCOMPARE(sortsOf(read.shots->first().sceneImageList), (QList<int>{1, 2}));
        QCOMPARE(QUrlQuery(m_fake->requests().last().url).queryItemValue(u"order_id"_s), u"1001"_s);
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"renewed"_s);
    }

    // The read does not check for an empty body, but a refusal or no reply never reads as an
    // empty script: it is a failure carrying the text to show.
    void aFailedReadIsNoEmptyScript_data() {
        // kind picks the reply: 0 a refusing envelope, 1 no connection, 2 code 0 with a row that
        // can't be decoded. A refusal shows the server's own message, the other two a fixed text.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << 0 << u"无权访问该订单"_s;
        QTest::newRow("no reply") << 1 << u"网络异常，请稍后重试"_s;
        QTest::newRow("undecodable") << 2 << u"服务器返回的数据格式错误"_s;
    }
    void aFailedReadIsNoEmptyScript() {
        QFETCH(int, kind);
        QFETCH(QString, failure);
        if (kind == 0)
            m_fake->replyEnvelope(orderPath, 40300, QJsonValue::Null, u"无权访问该订单"_s);
        else if (kind == 1)
            m_fake->fail(orderPath, TransportFailure::ConnectTimeout);
        else
            m_fake->replyEnvelope(orderPath, 0, QJsonArray{QJsonObject{{u"sort"_s, 1}}});
        // Queued behind the failure, so the first read gets the failure and the second this empty
        // array.
        m_fake->replyEnvelope(orderPath, 0, QJsonArray());
        const OrderScriptRead read = QCoro::waitFor(GetScriptServe().orderScriptList(1002));
        QVERIFY(!read.shots);
        QCOMPARE(read.failure, failure);

        // An empty script is a list that is there but holds nothing, which a caller can tell from
        // a failed read.
        const OrderScriptRead empty = QCoro::waitFor(GetScriptServe().orderScriptList(1002));
        QVERIFY(empty.shots);
        QVERIFY(empty.shots->isEmpty());
    }

    // The ids of a new shot come back in the shot, so its next save names them and updates it.
    void savingANewShotTwiceUpdatesIt() {
        // The reply holds the two ids and nothing else, so the sort of 4 checked below has to come
        // from the shot that was sent.
        m_fake->replyEnvelope(savePath, 0, QJsonObject{{u"script_id"_s, 51}, {u"relation_id"_s, 81}});
        UpdateScriptServe serve(m_events);
        MovieScriptData fresh = MovieScriptData::blank();
        fresh.sort = 4;
        const std::optional<MovieScriptData> saved = QCoro::waitFor(serve.call(1001, fresh));
        QVERIFY(saved);
        QCOMPARE(saved->scriptId, 51);
        QCOMPARE(saved->relationId, 81);
        QCOMPARE(saved->sort, 4);
        const QJsonObject first = bodyOf(m_fake->requests().last());
        QCOMPARE(first.value(u"order_id"_s).toInteger(), 1001);
        QCOMPARE(first.value(u"order_script_data"_s).toObject(), fresh.toJson());

        const std::optional<MovieScriptData> again = QCoro::waitFor(serve.call(1001, *saved));
        QVERIFY(again);
        const QJsonObject second = bodyOf(m_fake->requests().last()).value(u"order_script_data"_s).toObject();
        QCOMPARE(second.value(u"script_id"_s).toInteger(), 51);
        QCOMPARE(second.value(u"relation_id"_s).toInteger(), 81);
        QVERIFY(m_alerts.isEmpty());
    }

    // Each write shows why it failed in an alert and reports the failure.
    void refusedWritesShowAnAlert_data() {
        // kind works as in the read test, except that 2 answers code 0 with script_id 51 and no
        // relation_id. Only the single save has that row, since the other two writes report just
        // success or failure and hand back no ids.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("alert");
        QTest::newRow("save refused") << savePath << 0 << u"无权访问该订单"_s;
        QTest::newRow("save without a reply") << savePath << 1 << u"网络异常，请稍后重试"_s;
        QTest::newRow("save without ids") << savePath << 2 << u"服务器返回的数据格式错误"_s;
        QTest::newRow("list refused") << saveListPath << 0 << u"无权访问该订单"_s;
        QTest::newRow("list without a reply") << saveListPath << 1 << u"网络异常，请稍后重试"_s;
        QTest::newRow("delete refused") << deletePath << 0 << u"无权访问该订单"_s;
        QTest::newRow("delete without a reply") << deletePath << 1 << u"网络异常，请稍后重试"_s;
    }
    void refusedWritesShowAnAlert() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, alert);
        if (kind == 0)
            m_fake->replyEnvelope(path, 40300, QJsonValue::Null, u"无权访问该订单"_s);
        else if (kind == 1)
            m_fake->fail(path, TransportFailure::Refused);
        else
            m_fake->replyEnvelope(path, 0, QJsonObject{{u"script_id"_s, 51}});
        UpdateScriptServe serve(m_events);
        bool ok = true;
        if (path == savePath)
            ok = QCoro::waitFor(serve.call(1, MovieScriptData::blank())).has_value();
        else if (path == saveListPath)
            ok = QCoro::waitFor(serve.saveList(1, {MovieScriptData::blank()}));
        else
            ok = QCoro::waitFor(serve.deleteScript(81, 51));
        QVERIFY(!ok);
        QCOMPARE(m_alerts, QStringList{alert});
    }

    // The list goes out as it stands, sorts included; an empty list is sent empty.
    void aListIsSentAsItStands() {
        m_fake->replyEnvelope(saveListPath, 0, QJsonArray());
        UpdateScriptServe serve(m_events);
        MovieScriptData a = *MovieScriptData::fromJson(shot(5, 0));
        MovieScriptData b = *MovieScriptData::fromJson(shot(6, 0));
        QVERIFY(QCoro::waitFor(serve.saveList(1001, {a, b})));
        const QJsonObject body = bodyOf(m_fake->requests().last());
        QCOMPARE(body.value(u"order_id"_s).toInteger(), 1001);
        QCOMPARE(body.value(u"order_script_list"_s).toArray(), (QJsonArray{a.toJson(), b.toJson()}));

        QVERIFY(QCoro::waitFor(serve.saveList(1001, {})));
        // Compared as a value and not through toArray(), which gives an empty array for a missing
        // key too; this way the key itself must be there.
        QCOMPARE(bodyOf(m_fake->requests().last()).value(u"order_script_list"_s), QJsonValue(QJsonArray()));
    }

    void deletingNamesTheLinkAndTheShot() {
        m_fake->replyEnvelope(deletePath, 0, true);
        QVERIFY(QCoro::waitFor(UpdateScriptServe(m_events).deleteScript(81, 51)));
        const QUrlQuery query(m_fake->requests().last().url);
        QCOMPARE(query.queryItemValue(u"relation_id"_s), u"81"_s);
        QCOMPARE(query.queryItemValue(u"script_id"_s), u"51"_s);
        // A delete travels as a GET with both ids in the query, not in a body.
        QCOMPARE(m_fake->requests().last().method, QByteArray("GET"));
    }

    // A history page counts only with code 0 and shots; an empty one ends paging; a refused one fails.
    void historyPages() {
        // The three replies answer pages 2, 3 and 4 in this order; the page number comes from the
        // caller.
        m_fake->replyEnvelope(historyPath, 0, QJsonArray{shot(1, 9)}, {}, u"renewed"_s);
        m_fake->replyEnvelope(historyPath, 0, QJsonArray());
        m_fake->replyEnvelope(historyPath, 40000, QJsonValue::Null, u"请求参数错误: page"_s);
        GetScriptServe serve;
        const auto first = QCoro::waitFor(serve.historyScriptPage(2));
        QVERIFY(first);
        QCOMPARE(first->size(), 1);
        const QUrlQuery query(m_fake->requests().last().url);
        QCOMPARE(query.queryItemValue(u"page"_s), u"2"_s);
        QCOMPARE(query.queryItemValue(u"pageSize"_s), u"20"_s);
        QCOMPARE(query.queryItemValue(u"user_id"_s), u"42"_s);
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"renewed"_s);
        const auto empty = QCoro::waitFor(serve.historyScriptPage(3));
        // An empty page is a value with no shots; the refused one below is no value at all, so a
        // caller can tell the end of the history from a failure.
        QVERIFY(empty && empty->isEmpty());
        QVERIFY(!QCoro::waitFor(serve.historyScriptPage(4)));
    }
};

TW_TEST_GUILESS_MAIN(ScriptServicesTest)
#include "tst_scriptServices.moc"
