// One order's pictures from the seller's upload to the buyer's confirmation, against a real
// sandbox over HTTPS and its chat service: two client sessions (seller, then buyer) on the real
// workspace services, transfer queue and transfer recorder.
#include "tst_orders_client.h"
#include "workspaceJourneySupport.h"

#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/appWorkspaceServices.h"
#include "provider/workspace/manageImagePageState.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "services/getInfo/getOrderInfoServe.h"
#include "services/getInfo/getOrderListServe.h"
#include "services/init/initTxim.h"
#include "services/txim/tximCore.h"
#include "services/upload/pickedImagesProcessing.h"
#include "utils/typeRegistry.h"

#include "imTestClient.h"
#include "testEnvironment.h"
#include "workspaceFakes.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using Stage = ManageImagePageState::Stage;
using Tab = ManageImagePageState::Tab;
using MenuAction = ManageImagePageState::MenuAction;

namespace {

// An upper limit in milliseconds, 30 seconds, for events that arrive through the event loop. The
// waits return as soon as the event comes, so it costs time only on failure.
constexpr int kWait = 30'000;

// One signed-in client run: its shared objects, chat, queue, recorder and a workspace.
struct Session {
    // Declared first because events is initialised from it. Members are destroyed in reverse
    // order, so the workspace state, declared last, goes before the shared objects it refers to.
    TypeRegistry shared;
    AppEvents &events = shared.get<AppEvents>();
    FakeWorkspaceDesktop desktop;
    QStringList errors;
    std::unique_ptr<ManageImagePageState> state;

    // Connected before open() can run, so error toasts raised while the workspace loads are
    // collected as well. The lambda captures this, so a Session must stay where it was created.
    Session() {
        QObject::connect(&events, &AppEvents::errorToastRequested, &events,
                         [this](const QString &text) { errors << text; });
    }
    bool startChat(const QString &user) { return WorkspaceJourney::startChat(shared, user); }
    TransfersProvider &transfers() { return TransfersProvider::from(shared); }
    OrderTransferRecorder &recorder() { return OrderTransferRecorder::from(shared); }
    // Blocks until load() has finished, so callers can read the state on the next line. A session
    // that needs chat calls startChat() first, as the seller's does.
    void open(qint64 orderId, bool isBuyer) {
        AppWorkspaceServices &services = AppWorkspaceServices::from(shared);
        state = std::make_unique<ManageImagePageState>(
            orderId, isBuyer,
            ManageImagePageState::Services{*services.orders, *services.disk, desktop, transfers(), recorder(),
                                           events});
        QCoro::waitFor(state->load());
    }
    // The slash before the name makes the whole file name match: "1.jpg" does not find "P1.jpg".
    // The result is an index into the tab's present list, so look it up again after an action that
    // may reorder it; -1 means the picture is not there.
    int rowOf(Tab tab, const QString &name) const {
        const QList<BaiduImageFile> &items = state->tabItems(tab);
        for (int row = 0; row < items.size(); ++row) {
            if (items.at(row).file.path.endsWith(u'/' + name))
                return row;
        }
        return -1;
    }
};

} // namespace

class TestWorkspaceJourney : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    QTemporaryDir m_dir;

    QStringList namesIn(const QString &folder) { return WorkspaceJourney::namesIn(*m_sandbox, folder); }
    // Reads the sandbox's own state and not the client's view, so it shows what the backend
    // recorded. A missing key along the path yields an empty array, and so an empty result.
    QList<QJsonObject> recordsOf(qint64 orderId) {
        QList<QJsonObject> records;
        const QJsonArray all = m_sandbox->state()[u"modules"_s][u"orders"_s][u"originalPicLogs"_s].toArray();
        for (const QJsonValue &value : all) {
            if (value[u"orderId"_s].toInteger() == orderId)
                records.append(value.toObject());
        }
        return records;
    }
    static int buyerPhase(qint64 orderId) { return WorkspaceJourney::buyerPhase(orderId); }
    QString localPicture(const QString &name, QColor colour) {
        return WorkspaceJourney::localPicture(m_dir.path(), name, colour);
    }

private slots:
    void initTestCase() {
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY(OrdersTestClient::connect(*m_sandbox));
    }
    // The storage is a shared instance that outlives each Session, so it is closed once, after the
    // last test.
    void cleanupTestCase() { Storage::instance().close(); }

    // A newcomer signed in as the demo seller opens the first card of "进行中" and sees pictures of
    // every stage at once; the buyer of the crowded order meets the full quota.
    void demoWorkspacesLive() {
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoSeller);
        GetOrderListServe list;
        ManageOrderListQuery query;
        query.userId = OrdersTestClient::demoSeller;
        query.statusCodes = {0};
        const std::optional<QList<ManageOrderData>> page = QCoro::waitFor(list.fetchOrderPage(query));
        // Both parts are needed: the first card is read below, and the search for the crowded
        // order starts one past the beginning, which is valid only in a list that is not empty.
        QVERIFY(page && !page->isEmpty());
        {
            // The inner block destroys the seller's session before the sign-in changes to the
            // buyer.
            Session seller;
            seller.open(page->first().id, false);
            QVERIFY2(seller.errors.isEmpty(), qPrintable(seller.errors.join(u'\n')));
            QCOMPARE(seller.state->originalsTabItems().size(), 24 + 50 + 36);
            for (const Stage stage :
                 {Stage::Unprocessed, Stage::Recommended, Stage::Picked, Stage::ToRefine, Stage::Refined})
                QVERIFY(!seller.state->images(stage).isEmpty());
            QCOMPARE(seller.state->images(Stage::Refined).size(), 40);
            QVERIFY(std::all_of(seller.state->images(Stage::Unprocessed).begin(),
                                seller.state->images(Stage::Unprocessed).end(),
                                [](const BaiduImageFile &picture) { return picture.oriFile.has_value(); }));
            QCOMPARE(seller.state->publicRefinedPics().size(), 3);
            QVERIFY(seller.state->lifePhoto());
            // Counts the label over all pictures of the refined tab, so the test fails both when
            // the life photo lacks it and when a second picture carries it too.
            int lifeLabels = 0;
            for (const BaiduImageFile &picture : seller.state->refinedTabItems()) {
                for (const auto &label : seller.state->labels(picture))
                    lifeLabels += label.text == u"人生照片"_s ? 1 : 0;
            }
            QCOMPARE(lifeLabels, 1);
        }

        // The crowded order (the demo buyer's): picks beyond the first 50, the quota full.
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoBuyer);
        // Searches the list fetched earlier as the seller, skipping the first card, which was
        // opened above. The iterator is checked against end() before its id is read.
        const auto crowdedOrder =
            std::find_if(page->begin() + 1, page->end(),
                         [](const ManageOrderData &order) { return order.sellerPhaseSort == 6; });
        QVERIFY(crowdedOrder != page->end());
        const qint64 crowded = crowdedOrder->id;
        Session buyer;
        buyer.open(crowded, true);
        QCOMPARE(buyer.state->images(Stage::Picked).size(), 70);
        QCOMPARE(buyer.state->refineQuota(), 10);
        // section with -1 keeps the part after the last slash, which is the form rowOf() expects.
        const int row = buyer.rowOf(
            Tab::Originals, buyer.state->shown(Stage::Unprocessed).first().file.path.section(u'/', -1));
        // The picks are shown in portions: 50 of the 70 at first, and the remaining 20 once the
        // tab is scrolled close to its end, here 995 of 1000.
        QCOMPARE(buyer.state->shown(Stage::Picked).size(), 50);
        buyer.state->onScrolled(Tab::Originals, 995, 1000); // all 40 unprocessed are out: the picks beyond 50
        QCOMPARE(buyer.state->shown(Stage::Picked).size(), 70);
        QVERIFY(row >= 0);
        QCoro::waitFor(buyer.state->triggerMenu(Tab::Originals, row, MenuAction::ConfirmRefine));
        // The whole list is compared, so this also shows that loading and scrolling raised no
        // error before the refusal for the full quota.
        QCOMPARE(buyer.errors, QStringList{u"精修额度已满，请前往APP端付款扩容"_s});
    }

    void sellerUploadsBuyerPicksAndConfirms() {
        const qint64 orderId = OrdersTestClient::generateOrders(*m_sandbox, 1, OrdersTestClient::demoSeller,
                                                                OrdersTestClient::demoBuyer);
        QVERIFY(orderId > 0);
        // Lowers the order's limit to 2. The reply is not examined here; the buyer's refineQuota()
        // of 2 further down shows that the setting took effect.
        m_sandbox->call(
            "POST", u"sandbox/orders/service_limit"_s,
            QJsonDocument(
                QJsonObject{{u"orderId"_s, orderId}, {u"addServiceNum"_s, u"0"_s}, {u"originalLimit"_s, 2}})
                .toJson(QJsonDocument::Compact));

        // The seller uploads three originals.
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoSeller);
        // The buyer's phase marks the progress of the journey: 5 before the upload, 6 once the
        // originals are in, still 6 right after the confirmation, and 7 when the workspace is
        // opened again.
        QCOMPARE(buyerPhase(orderId), 5);
        // Declared outside the seller's block because the buyer's part checks the same folders
        // after that session is gone.
        QString dir;
        {
            Session seller;
            // Chat has to be running before the upload, since the finished batch is announced to
            // the buyer as a chat message.
            QVERIFY(seller.startChat(u"txim10001"_s));
            seller.open(orderId, false);
            QVERIFY2(seller.errors.isEmpty(), qPrintable(seller.errors.join(u'\n')));
            QVERIFY(seller.state->originalsTabItems().isEmpty());
            dir = u"/apps/Tarnwick/"_s + seller.state->orderDirName();
            const PickedImagesProcessing::Order order{orderId, seller.state->diskAccessToken(),
                                                      seller.state->orderInfo()->buyerName, false};
            const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
            // Each turn makes a picture with its own colour, name and final number: i = 0 gives
            // P1.jpg in red with 1000, and i = 2 gives P3.jpg in blue with 1002. The records go to
            // the fake desktop, which supplies them as the user's selection.
            for (int i = 0; i < 3; ++i) {
                const QString name = u"P%1.jpg"_s.arg(i + 1);
                const QString path = localPicture(name, colours[i]);
                QVERIFY(!path.isEmpty());
                seller.desktop.picked.append(PickedImagesProcessing::uploadRecord(
                    path, name, QFileInfo(path).size(), order, 1'000 + i));
            }
            // The spy and the buyer's chat listener are both set up before the upload starts, so
            // neither the batch signal nor the message can go by unrecorded.
            QSignalSpy batches(&seller.recorder(), &OrderTransferRecorder::originalBatchDone);
            ImTest::Client buyerChat(*m_sandbox, u"txim20001"_s);
            QVERIFY(buyerChat.ok());
            QList<im::ImMessage> received;
            connect(&buyerChat->messageManager(), &im::ImMessageManager::recvNewMessage, this,
                    [&received](const im::ImMessage &message) { received << message; });

            QCoro::waitFor(seller.state->uploadOriginals());
            // The end of uploadOriginals() is not the end of the transfers. wait() succeeds only
            // for a signal that arrives while it is waiting, so the test relies on the batch
            // finishing after that call has returned.
            QVERIFY(batches.wait(kWait));
            QCOMPARE(batches.at(0).at(1).toInt(), 3);

            const QStringList uploaded{u"P1.jpg"_s, u"P2.jpg"_s, u"P3.jpg"_s};
            // Each original must arrive in two trees, the full-size one and the compressed one,
            // under the same name and in the same stage folder.
            QCOMPARE(namesIn(dir + u"/原图/未处理原图"_s), uploaded);
            QCOMPARE(namesIn(dir + u"/压缩/未处理原图"_s), uploaded);
            const QList<QJsonObject> records = recordsOf(orderId);
            QCOMPARE(records.size(), 3);
            for (const QJsonObject &record : records) {
                QCOMPARE(record[u"uploadPlatform"_s].toInt(), 4);
                QCOMPARE(record[u"count"_s].toInt(), 0);
            }
            // The message travels through the chat service on its own schedule, so it is polled
            // for. One message is expected for the batch of three, not one for each picture.
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kWait);
            QCOMPARE(received.first().groupID, u"@MLRD#"_s + QString::number(orderId));
            QCOMPARE(received.first().text, u"我上传了3张原图，请查收"_s);
            QCOMPARE(buyerPhase(orderId), 6);
            QCOMPARE(seller.state->tabTitle(Tab::Originals), u"原图    3张"_s);
        }

        // The buyer sees them, picks two and confirms one.
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoBuyer);
        {
            Session buyer;
            buyer.open(orderId, true);
            QVERIFY2(buyer.errors.isEmpty(), qPrintable(buyer.errors.join(u'\n')));
            QCOMPARE(buyer.state->originalsTabItems().size(), 3);
            QCOMPARE(buyer.state->refineQuota(), 2);
            // The row is looked up anew for each name, because picking a picture can change the
            // order of the list. Picked pictures stay in the originals tab, which is why P1.jpg
            // can be found there again below.
            for (const QString &name : {u"P1.jpg"_s, u"P2.jpg"_s}) {
                const int row = buyer.rowOf(Tab::Originals, name);
                QVERIFY(row >= 0);
                QCoro::waitFor(buyer.state->triggerMenu(Tab::Originals, row, MenuAction::Pick));
            }
            QCOMPARE(buyer.state->shown(Stage::Picked).size(), 2);
            const int row = buyer.rowOf(Tab::Originals, u"P1.jpg"_s);
            QCoro::waitFor(buyer.state->triggerMenu(Tab::Originals, row, MenuAction::ConfirmRefine));
            // ConfirmRefine asks the user first, and exactly one question must have reached the
            // fake desktop.
            QCOMPARE(buyer.desktop.confirmations.size(), 1);
            QVERIFY2(buyer.errors.isEmpty(), qPrintable(buyer.errors.join(u'\n')));
            QCOMPARE(buyer.state->tabTitle(Tab::Picked), u"已选    1张"_s);

            // Both trees must change together. Of the three originals, P3.jpg was left alone,
            // P2.jpg was only picked and P1.jpg was confirmed, so each stage folder holds exactly
            // one file.
            for (const QString &tree : {u"原图"_s, u"压缩"_s}) {
                QCOMPARE(namesIn(dir + u'/' + tree + u"/未处理原图"_s), QStringList{u"P3.jpg"_s});
                QCOMPARE(namesIn(dir + u'/' + tree + u"/顾客初选"_s), QStringList{u"P2.jpg"_s});
                QCOMPARE(namesIn(dir + u'/' + tree + u"/待精修"_s), QStringList{u"P1.jpg"_s});
            }
            QCOMPARE(buyerPhase(orderId), 6);
        }

        // Opened again, the phase check moves the order on.
        {
            // A new Session has its own shared objects and state, so what it shows is loaded again
            // and not left over from the previous one. Loading is also what takes the order from
            // phase 6 to 7, with no menu action in between.
            Session buyer;
            buyer.open(orderId, true);
            QCOMPARE(buyer.state->tabItems(Tab::Picked).size(), 1);
            QCOMPARE(buyerPhase(orderId), 7);
            QCOMPARE(buyer.state->sellerPhase(), 7);
        }
    }
};

TW_TEST_GUILESS_MAIN(TestWorkspaceJourney)

#include "tst_workspaceJourney.moc"
