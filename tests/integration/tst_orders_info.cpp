// Order information reads and the phase update against a real sandbox, including who may read
// and change an order.
#include "tst_orders_client.h"

#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/getInfo/getOrderInfoServe.h"
#include "services/updateInfo/updateOrderServe.h"

#include "testEnvironment.h"
#include "utils/clock.h"

#include "netdisk/netdiskClient.h"
#include "provider/transfer/appTransferBackend.h"
#include "services/baiduDisk/cloudDiskClients.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {
// Demo orders (ids from the demo data): 1001 the demo seller with the demo buyer, phase 5;
// 1002 the demo seller with another buyer, phase 6; 1004 phase 8 with retouched pictures;
// 1029 an ended order.
constexpr qint64 ownOrder = 1001;
// The name is from the demo buyer's side: 1002 belongs to the demo seller, whom init() signs in,
// so that seller may read and change it while the demo buyer may not.
constexpr qint64 othersOrder = 1002;
constexpr qint64 deliveredOrder = 1004;
constexpr qint64 endedOrder = 1029;
} // namespace

// Runs the order services against one sandbox that initTestCase() starts and the tests then share.
// QtTest calls the slots in the order they are declared, and changes to orders stay in the sandbox
// from one test to the next. init() resets just the collected toasts and the signed-in user, so a
// test that sets a fault, shifts a clock or moves a picture has to undo it itself. Most tests read
// through GetOrderInfoServe; the changes go through UpdateOrderServe, whose messages arrive in
// m_toasts by way of m_events.
class OrdersInfoIntegrationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // Handed to each UpdateOrderServe; its error signal is connected once, in initTestCase(), and
    // fills m_toasts for the tests to compare.
    AppEvents m_events;
    QStringList m_toasts;

    // Points a disk client at the sandbox. The addresses come from the client settings the sandbox
    // wrote, so it has to be running before this is called; its CA file is added so that the
    // certificates it presents can be verified.
    netdisk::Endpoints diskEndpoints() const {
        netdisk::Endpoints endpoints;
        endpoints.apiBaseUrl = QUrl(m_sandbox->clientSetting(u"cloudDisk/apiBaseUrl"_s));
        endpoints.uploadBaseUrl = QUrl(m_sandbox->clientSetting(u"cloudDisk/uploadBaseUrl"_s));
        endpoints.extraCaCertificates = QSslCertificate::fromPath(m_sandbox->caPath());
        return endpoints;
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        // Both names are qualified for a reason: inside a QObject subclass a plain connect() finds
        // QObject's members first and hides the function of the test namespace.
        QVERIFY2(OrdersTestClient::connect(*m_sandbox), qPrintable(m_sandbox->standardError()));
        QObject::connect(&m_events, &AppEvents::errorToastRequested, this,
                         [this](const QString &text) { m_toasts << text; });
    }
    // QtTest runs this before each test and each data row, so a row that signs in as somebody else
    // does not affect the next one.
    void init() {
        m_toasts.clear();
        signIn(*m_sandbox, demoSeller);
    }

    void simpleOrderInfoOfOwnOrder() {
        const auto order = QCoro::waitFor(GetOrderInfoServe::simple(ownOrder));
        QVERIFY(order);
        QCOMPARE(order->buyerId, demoBuyer);
        QCOMPARE(order->sellerId, demoSeller);
        QCOMPARE(order->buyerName, u"陈小雨"_s);
        QCOMPARE(order->sellerName, u"林间影像工作室"_s);
        // Phase 5 comes from the demo data. The other tests aim phase updates at this order just
        // where the update is refused or fails, which keeps the number valid.
        QCOMPARE(order->buyerPhaseInfo.buyerPhaseSort, 5);
        QCOMPARE(order->sellerPhaseInfo.sellerGuide, u"请上传拍摄原图"_s);
        QCOMPARE(order->tximGroupId, u"@MLRD#1001"_s);
        QVERIFY(!order->totalPrice.isEmpty());
        // An id without an order has to give an empty result, not an order filled with defaults.
        QVERIFY(!QCoro::waitFor(GetOrderInfoServe::simple(999999)));
    }

    // Only the order's buyer or seller may read or change it.
    void onlyTheTwoSidesReachAnOrder_data() {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<qint64>("order");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("seller") << demoSeller << othersOrder << true;
        QTest::newRow("its buyer") << otherBuyer << othersOrder << true;
        // 1002 has the right seller but a different buyer, and the next row turns that round with
        // 1001, so each side is checked against a stranger of its own kind.
        QTest::newRow("another buyer") << demoBuyer << othersOrder << false;
        QTest::newRow("another seller") << otherSeller << ownOrder << false;
    }
    void onlyTheTwoSidesReachAnOrder() {
        QFETCH(qint64, user);
        QFETCH(qint64, order);
        QFETCH(bool, allowed);
        // Replaces the demo seller that init() signed in; the reads and the update below then go
        // out as the row's user.
        signIn(*m_sandbox, user);
        QCOMPARE(QCoro::waitFor(GetOrderInfoServe::simple(order)).has_value(), allowed);
        QCOMPARE(QCoro::waitFor(GetOrderInfoServe::getOnlyOrderPhase(order)).has_value(), allowed);
        QCOMPARE(QCoro::waitFor(GetOrderInfoServe::getServiceLimit(order)).has_value(), allowed);
        QCOMPARE(QCoro::waitFor(GetOrderInfoServe::getReworkLimit(order)).has_value(), allowed);
        QCOMPARE(QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(order)).has_value(), allowed);

        // The service reads above reduce a refusal to an empty optional. Asking the backend
        // directly shows the reason as well: a proper reply with code 40300 and a message, not a
        // broken connection.
        const QVariantMap query{{u"order_id"_s, order}};
        const BackendOutcome raw = QCoro::waitFor(
            BackendClient::shared().get(u"mobileapp/order/orderlifecycle/get_simple_order_info"_s, query));
        QCOMPARE(raw.succeeded(), allowed);
        if (!allowed) {
            QCOMPARE(raw.envelope->code, 40300);
            QCOMPARE(raw.message(), u"无权访问该订单"_s);
        }

        // A refused change leaves the phases alone and tells the user why.
        const auto before = m_sandbox->state()[u"modules"_s][u"orders"_s][u"phases"_s];
        // The order id is the middle argument, between the two phases. For 1002 the demo data
        // already has phase 6, so the permitted rows ask for the phase the order is in, while the
        // refused row on 1001 would move it from 5 to 6 if it got through.
        const bool updated = QCoro::waitFor(UpdateOrderServe(m_events).updateOrderInfo(6, order, 6));
        if (!allowed) {
            QVERIFY(!updated);
            QCOMPARE(m_toasts, QStringList{u"无权访问该订单"_s});
            // Compares the phases of all orders in the sandbox, not just this one, with the copy
            // taken right before the attempt.
            QCOMPARE(m_sandbox->state()[u"modules"_s][u"orders"_s][u"phases"_s], before);
        }
    }

    // Both sides of an order must be handed the same token. The two reads follow each other
    // closely, which matters because the order gives out a new token once the old one has expired.
    void diskAccessIsTheSellersForBothSides() {
        const auto sellerView = QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(ownOrder));
        QVERIFY(sellerView);
        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}$"_s).match(*sellerView).hasMatch());
        signIn(*m_sandbox, demoBuyer);
        QCOMPARE(QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(ownOrder)), sellerView);
        // Another studio's order carries that studio's token.
        const auto otherStudio = QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(1043));
        // The demo buyer is still signed in, so 1043 has to be an order that buyer may read;
        // otherwise the result would be empty and say nothing about tokens.
        QVERIFY(otherStudio);
        QVERIFY(*otherStudio != *sellerView);
    }

    void reworkLimit_data() {
        QTest::addColumn<QVariant>("value"); // invalid: the attribute is not set
        QTest::addColumn<int>("expected");   // -1: the read does not count
        QTest::newRow("number") << QVariant(u"3"_s) << 3;
        QTest::newRow("blanks around") << QVariant(u" 5 "_s) << 5;
        // Text that is no whole number still counts as an answer and gives 0, whereas an empty or
        // unset attribute gives no answer at all. The expected -1 keeps these two cases apart.
        QTest::newRow("not a number") << QVariant(u"不限"_s) << 0;
        QTest::newRow("fraction") << QVariant(u"2.5"_s) << 0;
        QTest::newRow("empty") << QVariant(u""_s) << -1;
        QTest::newRow("never set") << QVariant() << -1;
    }
    void reworkLimit() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        // An empty string is a valid QVariant and goes out as "", while the default QVariant is
        // invalid and goes out as JSON null. The last two rows therefore store different things
        // although both expect -1.
        const QJsonValue json = value.isValid() ? QJsonValue(value.toString()) : QJsonValue(QJsonValue::Null);
        QVERIFY(sandboxPost(*m_sandbox, u"sandbox/orders/attr"_s,
                            {{u"orderId"_s, ownOrder}, {u"attrId"_s, 16}, {u"value"_s, json}}));
        const std::optional<int> limit = QCoro::waitFor(GetOrderInfoServe::getReworkLimit(ownOrder));
        QCOMPARE(limit.value_or(-1), expected);
        const auto query = lastQuery(*m_sandbox, u"/mobileapp/order/order_info/get_order_attr"_s);
        // 16 is the attribute written above, so this ties the value read to the value just stored.
        QCOMPARE(values(query, u"attr_id"_s), QStringList{u"16"_s});
    }

    // The order includes 10 places and 2.5 more were bought: 10 + 2.5 = 12.5, which becomes 13.
    // The bought number itself stays the text "2.5", unrounded.
    void retouchQuotaRoundsBoughtPlacesUp() {
        QVERIFY(sandboxPost(
            *m_sandbox, u"sandbox/orders/service_limit"_s,
            {{u"orderId"_s, ownOrder}, {u"addServiceNum"_s, u"2.5"_s}, {u"originalLimit"_s, 10}}));
        const auto limit = QCoro::waitFor(GetOrderInfoServe::getServiceLimit(ownOrder));
        QVERIFY(limit);
        QCOMPARE(limit->addServiceNum, u"2.5"_s);
        QCOMPARE(limit->retouchQuota(), 13);
    }

    void phaseUpdateShowsInTheNextRead() {
        // Moves 1002 on from the demo data's phase 6, and it stays at 7 afterwards. A later test
        // that expects 6 there has to set it first.
        QVERIFY(QCoro::waitFor(UpdateOrderServe(m_events).updateOrderInfo(7, othersOrder, 7)));
        const auto phase = QCoro::waitFor(GetOrderInfoServe::getOnlyOrderPhase(othersOrder));
        QVERIFY(phase);
        QCOMPARE(phase->buyerPhaseSort, 7);
        QCOMPARE(phase->sellerPhaseSort, 7);
        QCOMPARE(phase->status, 0);
        const auto body = m_sandbox->lastRequest(u"mobileapp/order/orderlifecycle/post_update_order_info"_s);
        QVERIFY(body);
        // The sandbox records the body as text. Parsing it makes key order and spacing irrelevant,
        // while comparing the whole object still catches a missing or additional field.
        const QJsonObject sent = QJsonDocument::fromJson(body->value(u"body"_s).toString().toUtf8()).object();
        QCOMPARE(sent,
                 (QJsonObject{
                     {u"order_id"_s, othersOrder}, {u"buyer_phase_sort"_s, 7}, {u"seller_phase_sort"_s, 7}}));
        QVERIFY(m_toasts.isEmpty());
    }

    // The refusal is a regular backend reply, so the user must see the backend's own sentence and
    // not the general network message of the next test.
    void rejectedPhaseUpdateShowsTheBackendsMessage() {
        QVERIFY(!QCoro::waitFor(UpdateOrderServe(m_events).updateOrderInfo(6, endedOrder, 6)));
        QCOMPARE(m_toasts, QStringList{u"订单已中止，无法更新阶段"_s});
    }

    void phaseUpdateWithoutReplyShowsANetworkMessage() {
        m_sandbox->setFault(u"/mobileapp/order/orderlifecycle/post_update_order_info"_s,
                            {{u"status"_s, 502}});
        QVERIFY(!QCoro::waitFor(UpdateOrderServe(m_events).updateOrderInfo(6, ownOrder, 6)));
        // Faults stay in force until they are cleared, and init() does not do that here, so the
        // next test would meet the 502 too.
        m_sandbox->clearFaults();
        QCOMPARE(m_toasts, QStringList{BackendOutcome::networkFailureMessage()});
    }

    void retouchedPictures() {
        const auto shown = QCoro::waitFor(GetOrderInfoServe::getDisplayedRefinedPics(deliveredOrder));
        QVERIFY(shown);
        QCOMPARE(shown->size(), 3);
        for (const RefinedPicListData &picture : *shown) {
            QVERIFY(picture.enableDisplay);
            QVERIFY(picture.url.startsWith(m_sandbox->baseUrl()));
        }
        // One of them was never chosen in a multiple choice: null arrives as 0.
        QCOMPARE(shown->at(0).isMultiChosen, 0);
        QCOMPARE(shown->at(1).isMultiChosen, 1);

        // The life photo is a request of its own. lastQuery() looks at the newest request to the
        // path, so the three values checked below belong to this read, whatever asked for the list
        // earlier.
        const auto life = QCoro::waitFor(GetOrderInfoServe::getLifePhoto(deliveredOrder));
        QVERIFY(life);
        QVERIFY(life->isLifePhoto);
        const auto query = lastQuery(*m_sandbox, u"/mobileapp/order/order_info/get_refined_pic_list"_s);
        QCOMPARE(values(query, u"enable_display"_s), QStringList{u"-1"_s});
        QCOMPARE(values(query, u"is_life_photo"_s), QStringList{u"1"_s});
        QCOMPARE(values(query, u"pageSize"_s), QStringList{u"1"_s});

        // An order without retouched pictures: an empty list does not count.
        QVERIFY(!QCoro::waitFor(GetOrderInfoServe::getDisplayedRefinedPics(ownOrder)));
        QVERIFY(!QCoro::waitFor(GetOrderInfoServe::getLifePhoto(ownOrder)));
    }

    // Rows for the test of the same name further down; QtTest pairs the two by the _data suffix,
    // so they must be renamed together. They cover an error status, a connection without an answer
    // and an answer cut short.
    void readsSurviveAServerThatFails_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("status 500") << QJsonObject{{u"status"_s, 500}};
        QTest::newRow("dropped") << QJsonObject{{u"drop"_s, true}};
        QTest::newRow("truncated") << QJsonObject{{u"truncate"_s, true}};
    }
    // The order's disk access reaches that order's folder tree only, and only for a day; the
    // seller's own token keeps the whole app folder.
    void orderDiskAccessReachesItsOrderOnly() {
        const netdisk::Endpoints endpoints = diskEndpoints();
        // The seller's own account token, requested for user 10001, the demo seller. It serves as
        // the outside view: it can see both orders' folders and later shows whether the buyer's
        // attempts changed anything.
        netdisk::Client seller(endpoints,
                               m_sandbox->call("POST", u"/sandbox/netdisk/account"_s, R"({"userId":10001})")
                                   .body.value(u"accessToken"_s)
                                   .toString());
        const auto everything = QCoro::waitFor(seller.listFolder(u"/apps/Tarnwick"_s));
        QVERIFY(everything);
        QString othersFolder;
        for (const auto &entry : everything.value()) {
            // Order folders start with the order id and an underscore. The underscore belongs to
            // the test: "1002" alone would also match a folder of order 10020.
            if (entry.serverFilename.startsWith(u"%1_"_s.arg(othersOrder)))
                othersFolder = entry.path;
        }
        QVERIFY(!othersFolder.isEmpty());
        const auto theirPictures = QCoro::waitFor(seller.listImages(othersFolder, true, 1, 100));
        QVERIFY(theirPictures && !theirPictures.value().isEmpty());
        const netdisk::CloudDiskFile theirs = theirPictures.value().first();

        signIn(*m_sandbox, demoBuyer);
        const auto token = QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(ownOrder));
        QVERIFY(token);
        netdisk::Client buyer(endpoints, *token);
        const auto top = QCoro::waitFor(buyer.listFolder(u"/apps/Tarnwick"_s));
        QVERIFY(top);
        QCOMPARE(top.value().size(), 1); // the way down to the order, nothing beside it
        const QString ownFolder = top.value().first().path;
        QVERIFY(top.value().first().serverFilename.startsWith(u"%1_"_s.arg(ownOrder)));
        const auto ownPictures = QCoro::waitFor(buyer.listImages(ownFolder, true, 1, 100));
        QVERIFY(ownPictures);
        QCOMPARE(ownPictures.value().size(), 6);
        // Asking from the app folder must give the same 6 pictures as asking from the order's
        // folder; a higher number would mean that other orders' pictures show through.
        QCOMPARE(QCoro::waitFor(buyer.listImages(u"/apps/Tarnwick"_s, true, 1, 100)).value().size(), 6);

        // Another order's pictures: neither listed, nor read, nor moved.
        const auto listed = QCoro::waitFor(buyer.listFolder(othersFolder));
        QVERIFY(!listed);
        // The folder exists, so the answer has to be a refusal and not an empty list.
        QCOMPARE(listed.failure().diskErrno, netdisk::Errno::noAccess);
        // This lookup goes by file id and carries no path, so the limit to the order's folder tree
        // has to hold for ids as well.
        QVERIFY(!QCoro::waitFor(buyer.fileMeta(theirs.fsId)));
        QVERIFY(!QCoro::waitFor(
            buyer.move({{theirs.path, ownFolder + u"/原图/未处理原图"_s, theirs.serverFilename}})));
        QVERIFY(!QCoro::waitFor(buyer.createFolder(othersFolder + u"/原图/x"_s)));
        // Counted with the seller's token, because the buyer cannot see this folder; it shows that
        // the refused move really took nothing away.
        QCOMPARE(QCoro::waitFor(seller.listImages(othersFolder, true, 1, 100)).value().size(),
                 theirPictures.value().size());
        // The order's own pictures move within its tree.
        const netdisk::CloudDiskFile own = ownPictures.value().first();
        // Drops the last part of the path, as in /a/b/c.jpg to /a/b, to remember where the picture
        // has to go back to.
        const QString ownParent = own.path.section(u'/', 0, -2);
        QVERIFY(
            QCoro::waitFor(buyer.move({{own.path, ownFolder + u"/原图/已推荐原图"_s, own.serverFilename}})));
        // Puts the picture back where it was, since the sandbox keeps the move for the tests that
        // follow.
        QVERIFY(QCoro::waitFor(buyer.move(
            {{ownFolder + u"/原图/已推荐原图/"_s + own.serverFilename, ownParent, own.serverFilename}})));

        // A day later the token is refused as expired; the order hands out a fresh one.
        constexpr qint64 dayAndHour = 25LL * 3600 * 1000;
        // Sandbox and client have separate clocks and both must move by the same 25 hours: the
        // sandbox's decides whether a token has expired, the client's goes into the signature of
        // backend calls.
        m_sandbox->setClockOffset(dayAndHour);
        const ManualClock later(QDateTime::currentMSecsSinceEpoch() + dayAndHour); // signs backend calls
        Clock::install(&later);
        // The results are collected first and checked after both clocks are back. A failing check
        // leaves the function at once, which would keep the sandbox a day ahead and leave Clock
        // pointing at the local object `later`.
        const auto late = QCoro::waitFor(buyer.listFolder(ownFolder));
        const auto fresh = QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(ownOrder));
        Clock::install(nullptr);
        // The sandbox is still 25 hours ahead here, so the new token is tried at the time it was
        // issued. The && keeps an empty result from being dereferenced.
        const bool freshWorks =
            fresh && QCoro::waitFor(netdisk::Client(endpoints, *fresh).listFolder(ownFolder));
        const bool sellerWorks = bool(QCoro::waitFor(seller.listFolder(othersFolder)));
        m_sandbox->setClockOffset(0);
        QVERIFY(!late);
        // Expiry is reported with a different error than missing access; a caller needs that
        // difference to know that a new token will help.
        QCOMPARE(late.failure().diskErrno, netdisk::Errno::tokenExpired);
        QVERIFY(fresh && *fresh != *token);
        QVERIFY(freshWorks);
        QVERIFY(sellerWorks);
    }

    // A queued transfer holding an order token the disk now refuses as expired asks the order for a
    // fresh one and goes on.
    void transferRenewsAnExpiredOrderToken() {
        const netdisk::Endpoints endpoints = diskEndpoints();
        signIn(*m_sandbox, demoBuyer);
        const auto token = QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(ownOrder));
        QVERIFY(token);
        const auto top =
            QCoro::waitFor(netdisk::Client(endpoints, *token).listImages(u"/apps/Tarnwick"_s, true, 1, 10));
        QVERIFY(top && !top.value().isEmpty());
        const netdisk::CloudDiskFile picture = top.value().first();

        // The test before may have left a token issued 25 hours ahead; valid for a day, it would
        // last until hour 49. An offset of 72 hours is past that one too.
        constexpr qint64 threeDays = 3LL * 24 * 3600 * 1000; // past every token issued so far
        m_sandbox->setClockOffset(threeDays);
        const ManualClock later(QDateTime::currentMSecsSinceEpoch() + threeDays);
        Clock::install(&later);
        CloudDiskClients clients(endpoints);
        AppTransferBackend backend(clients);
        // Passes the expired token on purpose: the file can be found only if the backend gets a
        // new one on the way.
        const auto found = QCoro::waitFor(backend.findCloudDiskFile(*token, picture.path, picture.fsId));
        // The task still carries the expired token although the lookup has succeeded by now, so
        // the download has to cope with it as well.
        BaiduTransferTask task{*token, std::nullopt, std::nullopt, found};
        QTemporaryDir target;
        const bool downloaded = found && QCoro::waitFor(backend.downloadFromCloudDisk(
                                             task, false, target.filePath(u"p.jpg"_s), demoSeller, {}));
        // An upload is the first to meet the expired token in a backend of its own.
        AppTransferBackend uploader(clients);
        const QString picturePath = target.filePath(u"new.jpg"_s);
        QImage newPicture(64, 48, QImage::Format_RGB32);
        newPicture.fill(Qt::darkCyan);
        // Takes the name of the order's folder out of the path: split at the slashes,
        // /apps/Tarnwick/folder/... gives an empty part 0, then apps, Tarnwick and, as part 3, the
        // folder.
        const BaiduTransferTask upload{*token, picture.path.section(u'/', 3, 3), false, std::nullopt};
        // The picture has to be on disk before the upload reads it; if saving fails, the && skips
        // the upload and the check below reports it.
        const bool uploaded = newPicture.save(picturePath, "JPEG") &&
                              QCoro::waitFor(uploader.uploadToCloudDisk(upload, picturePath, {})).has_value();
        // Both clocks go back before the first check, as in the test above, because a failing
        // check would skip these lines.
        Clock::install(nullptr);
        m_sandbox->setClockOffset(0);
        QVERIFY(found);
        QCOMPARE(found->fsId, picture.fsId);
        QVERIFY(downloaded);
        // The size must match what the disk listed, so a partial file or an error page saved under
        // the name does not pass.
        QCOMPARE(QFileInfo(target.filePath(u"p.jpg"_s)).size(), picture.size);
        QVERIFY(uploaded);
    }

    void readsSurviveAServerThatFails() {
        QFETCH(QJsonObject, fault);
        for (const QString &path : {u"mobileapp/order/orderlifecycle/get_simple_order_info"_s,
                                    u"mobileapp/order/order_info/get_seller_baidu_disk_access"_s,
                                    u"mobileapp/order/orderlifecycle/get_only_order_phase"_s}) {
            // The services use paths without the leading slash, and it is added here for the
            // fault.
            m_sandbox->setFault(u'/' + path, fault);
        }
        QVERIFY(!QCoro::waitFor(GetOrderInfoServe::simple(ownOrder)));
        QVERIFY(!QCoro::waitFor(GetOrderInfoServe::getSellerBaiduDiskAccess(ownOrder)));
        QVERIFY(!QCoro::waitFor(GetOrderInfoServe::getOnlyOrderPhase(ownOrder)));
        m_sandbox->clearFaults();
        // The same read works once the faults are gone, so a failure leaves nothing behind in the
        // client that blocks later requests.
        QVERIFY(QCoro::waitFor(GetOrderInfoServe::simple(ownOrder)));
    }
};

TW_TEST_GUILESS_MAIN(OrdersInfoIntegrationTest)
#include "tst_orders_info.moc"
