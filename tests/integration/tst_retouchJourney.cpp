// Retouched pictures from the seller's upload through the buyer's rework request to the seller's
// replacement, against a real sandbox over HTTPS and its chat service: client sessions of the
// seller and the buyer on the real workspace state, transfer queue, transfer recorder and
// cloud-disk services, with the pickers and the editor stood in for (the editor draws one stroke).
#include "answerCopy.h"
#include "tst_orders_client.h"
#include "workspaceJourneySupport.h"

#include "im/imManager.h"
#include "im/imMessageManager.h"
#include "provider/common/appEvents.h"
#include "provider/transfer/transfersProvider.h"
#include "provider/workspace/appWorkspaceServices.h"
#include "provider/workspace/manageImagePageState.h"
#include "provider/workspace/orderTransferRecorder.h"
#include "provider/workspace/refinedPictures.h"
#include "provider/workspace/workspaceChat.h"
#include "services/baiduDisk/baiduDiskManager.h"
#include "services/baiduDisk/cloudDiskClients.h"
#include "services/getInfo/getOrderInfoServe.h"
#include "services/init/initTxim.h"
#include "services/txim/tximCore.h"
#include "services/upload/pickedImagesProcessing.h"
#include "utils/typeRegistry.h"

#include "imTestClient.h"
#include "testEnvironment.h"
#include "workspaceFakes.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using Tab = ManageImagePageState::Tab;

namespace {

// Upper limit in milliseconds for one asynchronous step. The waits return as soon as their
// condition holds, so a passing run does not spend the 30 seconds.
constexpr int kWait = 30'000;

// The pickers and dialogs of the retouched side: picks what `picked` holds, and the "editor"
// draws a red stroke over the picture and saves it as the editor does (PNG bytes).
class JourneyDesktop final : public RefinedDesktop {
public:
    explicit JourneyDesktop(QString temporary)
        : m_temporary(std::move(temporary)) {}
    // Handed out again at each pickPictures() call and not used up, so a test sets it before the
    // step that opens the picker.
    QStringList picked;
    // showAlert() records "title|text" and showSimpleAlert() the bare text, both in this one list,
    // so an empty list proves that neither was called.
    QStringList alerts;
    // Holds the shown texts and the closings in call order, which lets a test check that a
    // progress dialog was also taken down again.
    QStringList progress;

    QCoro::Task<QStringList> pickPictures() override { co_return answerCopy(picked); }
    // Answers nullopt when the picture cannot be read or the result cannot be written. The
    // explicit "PNG" overrides the suffix of savePath, so a file named .jpg still gets PNG bytes.
    QCoro::Task<std::optional<QString>> editImage(QString localFile, QString savePath) override {
        QImage image(localFile);
        if (image.isNull())
            co_return std::nullopt;
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 5));
        painter.drawLine(QPoint(10, 10), QPoint(image.width() - 10, image.height() - 10));
        // The painter would otherwise stay active on the image until the coroutine ends, so it is
        // finished by hand before the save.
        painter.end();
        if (!image.save(savePath, "PNG"))
            co_return std::nullopt;
        co_return answerCopy(savePath);
    }
    void showProgress(QString text) override { progress << text; }
    void closeProgress() override { progress << u"closed"_s; }
    QCoro::Task<void> showAlert(QString title, QString text, QString) override {
        alerts << title + u'|' + text;
        co_return;
    }
    QCoro::Task<void> showSimpleAlert(QString text) override {
        alerts << text;
        co_return;
    }
    QCoro::Task<bool> confirm(QString) override { co_return true; }
    void showUploadToast() override {}
    QCoro::Task<void> showHistory(RefinedHistoryState &, int) override { co_return; }
    QString temporaryFolder() const override { return m_temporary; }

private:
    QString m_temporary;
};

// One signed-in client run with its workspace of the order and the retouched side over it.
struct Session {
    // Declared first because events is a reference into it. Members are destroyed in reverse
    // order, so refined, disk and state go before the registry whose services they were built on.
    TypeRegistry shared;
    AppEvents &events = shared.get<AppEvents>();
    FakeWorkspaceDesktop workspaceDesktop;
    JourneyDesktop desktop;
    QStringList errors;
    std::unique_ptr<ManageImagePageState> state;
    std::unique_ptr<ManagerRefinedDisk> disk;
    std::unique_ptr<RefinedPictures> refined;

    // Toasts raised at any point of the session are collected, so one check of errors at the end
    // of a block covers all the steps before it.
    explicit Session(const QString &temporary)
        : desktop(temporary) {
        QObject::connect(&events, &AppEvents::errorToastRequested, &events,
                         [this](const QString &text) { errors << text; });
    }
    bool startChat(const QString &user) { return WorkspaceJourney::startChat(shared, user); }
    OrderTransferRecorder &recorder() { return OrderTransferRecorder::from(shared); }
    // Builds the client in the order of its dependencies: the state, then the disk with the
    // state's token, then the retouched side over both. The session owns all three. A second call
    // would replace them.
    void open(qint64 orderId, bool isBuyer) {
        AppWorkspaceServices &services = AppWorkspaceServices::from(shared);
        state = std::make_unique<ManageImagePageState>(
            orderId, isBuyer,
            ManageImagePageState::Services{*services.orders, *services.disk, workspaceDesktop,
                                           TransfersProvider::from(shared),
                                           OrderTransferRecorder::from(shared), events});
        // Runs the load to its end, because the next statement reads the access token from the
        // state.
        QCoro::waitFor(state->load());
        disk = std::make_unique<ManagerRefinedDisk>(
            std::make_shared<BaiduDiskManager>(CloudDiskClients::from(shared), state->diskAccessToken()));
        refined = std::make_unique<RefinedPictures>(
            RefinedPictures::Services{state->refinedHost(), *disk, desktop, *services.chat, events});
        // The two sides need each other: refined is built with the state's host, so the state can
        // only be given refined afterwards. It gets a plain pointer, and ownership stays with the
        // session.
        state->setRefinedPictures(refined.get());
    }
    // Finds the row in the tab as shown, which is what triggerMenu() expects. The leading slash
    // makes the whole file name match: "R1.jpg" finds ".../R1.jpg" but not ".../newR1.jpg". Gives
    // -1 when there is no such picture.
    int refinedRow(const QString &name) const {
        const QList<BaiduImageFile> &items = state->tabItems(Tab::Refined);
        for (int row = 0; row < items.size(); ++row)
            if (items.at(row).file.path.endsWith(u'/' + name))
                return row;
        return -1;
    }
    // Searches the state's images of the refined stage, not the tab's rows, and returns a copy, so
    // the caller can keep the result while the list changes.
    std::optional<BaiduImageFile> refinedNamed(const QString &name) const {
        for (const BaiduImageFile &picture : state->images(ManageImagePageState::Stage::Refined))
            if (picture.file.path.endsWith(u'/' + name))
                return picture;
        return std::nullopt;
    }
};

} // namespace

// One journey in three client sessions. Each Session is destroyed at the end of its block, before
// the next user signs in, so the next client has to load the order again from the sandbox.
class TestRetouchJourney : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    QTemporaryDir m_dir;

    // Sorted so that the comparisons do not depend on the order in which the folder is listed.
    QStringList namesIn(const QString &folder) {
        QStringList names = WorkspaceJourney::namesIn(*m_sandbox, folder);
        names.sort();
        return names;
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
    void cleanupTestCase() { Storage::instance().close(); }

    // Follows one picture through its names: R1.jpg becomes R1_edit.jpg by the buyer's rework and
    // R1_edit_reload.jpg by the seller's replacement. Each superseded version moves to the folder
    // R1历史修改, in the original and the compressed tree alike.
    void uploadReworkAndReplace() {
        const auto generated =
            m_sandbox->call("POST", u"sandbox/orders/generate"_s,
                            QJsonDocument(QJsonObject{{u"count"_s, 1},
                                                      {u"sellerId"_s, OrdersTestClient::demoSeller},
                                                      {u"buyerId"_s, OrdersTestClient::demoBuyer},
                                                      {u"phase"_s, 7}})
                                .toJson(QJsonDocument::Compact));
        const qint64 orderId = generated.body.value(u"firstId"_s).toInteger();
        // A reply without firstId gives 0 here, so a failed generation stops the test before the
        // number is used in folder and group names.
        QVERIFY(orderId > 0);
        QVERIFY(OrdersTestClient::sandboxPost(
            *m_sandbox, u"sandbox/orders/attr"_s,
            {{u"orderId"_s, orderId}, {u"attrId"_s, 16}, {u"value"_s, u"3"_s}}));
        // The chat group's name is built from the order number, so order 57 would give "@MLRD#57".
        // Messages in both directions are checked against it.
        const QString group = u"@MLRD#"_s + QString::number(orderId);
        // Outlives the first session, which fills it in once its order is loaded; the later
        // sessions check the same folder.
        QString dir;

        // The seller uploads two retouched pictures: phase 8 and the message.
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoSeller);
        {
            Session seller(m_dir.path());
            QVERIFY(seller.startChat(u"txim10001"_s));
            seller.open(orderId, false);
            QVERIFY2(seller.errors.isEmpty(), qPrintable(seller.errors.join(u'\n')));
            QCOMPARE(seller.state->sellerPhase(), 7);
            dir = u"/apps/Tarnwick/"_s + seller.state->orderDirName();
            // The other side is connected and listening before the upload starts, so that it
            // receives the message live as a new one.
            ImTest::Client buyerChat(*m_sandbox, u"txim20001"_s);
            QVERIFY(buyerChat.ok());
            QList<im::ImMessage> received;
            connect(&buyerChat->messageManager(), &im::ImMessageManager::recvNewMessage, this,
                    [&received](const im::ImMessage &message) { received << message; });
            // "上传" on "精修": the picker's records run through the run's transfer queue.
            const PickedImagesProcessing::Order order{orderId, seller.state->diskAccessToken(),
                                                      seller.state->orderInfo()->buyerName, true};
            int stamp = 0;
            // The first entry spells out std::pair because the element type of the list is deduced
            // from it; the second is then converted, Qt::blue to a QColor included.
            for (const auto &[name, colour] :
                 {std::pair{u"R1.jpg"_s, QColor(Qt::red)}, {u"R2.jpg"_s, Qt::blue}}) {
                const QString path = localPicture(name, colour);
                QVERIFY(!path.isEmpty());
                seller.workspaceDesktop.picked.append(
                    PickedImagesProcessing::uploadRecord(path, name, QFileInfo(path).size(), order, ++stamp));
            }
            // The spy has to exist before the upload starts, since it does not see signals emitted
            // earlier.
            QSignalSpy batches(&seller.recorder(), &OrderTransferRecorder::refinedBatchDone);
            seller.state->setCurrentTab(Tab::Refined);
            QCoro::waitFor(seller.state->uploadRefinedPic());
            QVERIFY(batches.wait(kWait));
            QCOMPARE(batches.at(0).at(1).toInt(), 2);
            // Two pictures bring a single message: it belongs to the batch, and its text carries
            // the count.
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kWait);
            QCOMPARE(received.first().groupID, group);
            QCOMPARE(received.first().text, u"我上传了2张精修图，请查收"_s);
            // The buyer's view of the phase is polled until it changes. The seller's own state is
            // then expected to show 8 without a further wait.
            QTRY_COMPARE_WITH_TIMEOUT(buyerPhase(orderId), 8, kWait);
            QCOMPARE(seller.state->sellerPhase(), 8);
            QCOMPARE(seller.state->tabTitle(Tab::Refined), u"精修    2张"_s);
            QVERIFY(seller.refined->pendingRefinedUploads().value().isEmpty());
            QCOMPARE(namesIn(dir + u"/原图/已精修"_s), QStringList({u"R1.jpg"_s, u"R2.jpg"_s}));
            QCOMPARE(namesIn(dir + u"/压缩/已精修"_s), QStringList({u"R1.jpg"_s, u"R2.jpg"_s}));
        }

        // The buyer asks for R1 to be reworked with a stroke drawn on it.
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoBuyer);
        {
            Session buyer(m_dir.path());
            QVERIFY(buyer.startChat(u"txim20001"_s));
            buyer.open(orderId, true);
            QVERIFY2(buyer.errors.isEmpty(), qPrintable(buyer.errors.join(u'\n')));
            QCOMPARE(buyer.state->sellerPhase(), 8);
            QCOMPARE(buyer.state->tabTitle(Tab::Refined), u"精修    2张"_s);
            const std::optional<BaiduImageFile> r1 = buyer.refinedNamed(u"R1.jpg"_s);
            QVERIFY(r1);
            QCOMPARE(RefinedPictures::reworkEntryText(*r1, buyer.state->reworkLimit()),
                     u"申请重修（剩余2次）"_s);
            ImTest::Client sellerChat(*m_sandbox, u"txim10001"_s);
            QVERIFY(sellerChat.ok());
            QList<im::ImMessage> received;
            connect(&sellerChat->messageManager(), &im::ImMessageManager::recvNewMessage, this,
                    [&received](const im::ImMessage &message) { received << message; });

            const int row = buyer.refinedRow(u"R1.jpg"_s);
            QVERIFY(row >= 0);
            // Returns only when the whole rework has run, so the folders can be checked directly
            // below, while the chat message still has to be waited for.
            QCoro::waitFor(
                buyer.state->triggerMenu(Tab::Refined, row, ManageImagePageState::MenuAction::Rework));
            QVERIFY2(buyer.errors.isEmpty(), qPrintable(buyer.errors.join(u'\n')));
            QVERIFY2(buyer.desktop.alerts.isEmpty(), qPrintable(buyer.desktop.alerts.join(u'\n')));
            QCOMPARE(buyer.desktop.progress, QStringList({u"图片同步中..."_s, u"closed"_s}));
            for (const QString &tree : {u"原图"_s, u"压缩"_s}) {
                const QStringList current = namesIn(dir + u'/' + tree + u"/已精修"_s);
                // Checks single names and not the full list, because the history folder R1历史修改 now
                // lies in this folder too.
                QVERIFY2(current.contains(u"R1_edit.jpg"_s) && current.contains(u"R2.jpg"_s) &&
                             !current.contains(u"R1.jpg"_s),
                         qPrintable(current.join(u',')));
                QCOMPARE(namesIn(dir + u'/' + tree + u"/已精修/R1历史修改"_s), QStringList{u"R1.jpg"_s});
            }
            const std::optional<BaiduImageFile> edited = buyer.refinedNamed(u"R1_edit.jpg"_s);
            QVERIFY(edited);
            // The edited file uses up one rework: R1.jpg offered two more, R1_edit.jpg offers one.
            QCOMPARE(RefinedPictures::reworkEntryText(*edited, buyer.state->reworkLimit()),
                     u"申请重修（剩余1次）"_s);
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, kWait);
            QCOMPARE(received.first().groupID, group);
            // The message names the picture as R1, without suffix or extension.
            QCOMPARE(received.first().text, u"我想要重修这张图：R1，要求已上传请及时查看。"_s);
        }

        // The seller sees the new version, replaces it, and the history lists both earlier ones.
        OrdersTestClient::signIn(*m_sandbox, OrdersTestClient::demoSeller);
        {
            Session seller(m_dir.path());
            QVERIFY(seller.startChat(u"txim10001"_s));
            seller.open(orderId, false);
            const std::optional<BaiduImageFile> current = seller.refinedNamed(u"R1_edit.jpg"_s);
            QVERIFY(current);
            QVERIFY(!seller.refinedNamed(u"R1.jpg"_s));
            // The picked file's own name leaves no trace: the replacement is named after the
            // version it replaces, so R1_edit.jpg gives R1_edit_reload.jpg.
            seller.desktop.picked = {localPicture(u"R1-new.jpg"_s, Qt::darkGreen)};
            // Looked up before the replacement, since afterwards no row carries this name and the
            // result would be -1.
            const int row = seller.refinedRow(u"R1_edit.jpg"_s);
            QVERIFY(QCoro::waitFor(seller.refined->reloadRefinedImg(*current)));
            // Replaced in place at once; the tab's refresh after its delay keeps it there.
            QCOMPARE(seller.refinedRow(u"R1_edit_reload.jpg"_s), row);
            // Waits half a second past the refresh delay with events running. Without it the next
            // check would only repeat the one above, before the refresh.
            QTest::qWait(ManageImagePageState::refreshDelayMs + 500);
            QCOMPARE(seller.refinedRow(u"R1_edit_reload.jpg"_s), row);
            for (const QString &tree : {u"原图"_s, u"压缩"_s}) {
                const QStringList names = namesIn(dir + u'/' + tree + u"/已精修"_s);
                QVERIFY2(names.contains(u"R1_edit_reload.jpg"_s) && !names.contains(u"R1_edit.jpg"_s),
                         qPrintable(names.join(u',')));
                QCOMPARE(namesIn(dir + u'/' + tree + u"/已精修/R1历史修改"_s),
                         QStringList({u"R1.jpg"_s, u"R1_edit.jpg"_s}));
            }
            // Fetched again under the new name, because current still describes the file that has
            // moved to the history.
            const std::optional<BaiduImageFile> reloaded = seller.refinedNamed(u"R1_edit_reload.jpg"_s);
            QVERIFY(reloaded);
            QVERIFY(QCoro::waitFor(seller.refined->getRefinedHistory(reloaded->file)));
            QStringList versions;
            for (const netdisk::CloudDiskFile &file : seller.refined->history().history().value())
                versions << file.serverFilename;
            // The test fixes which versions are listed, not their order.
            versions.sort();
            QCOMPARE(versions, QStringList({u"R1.jpg"_s, u"R1_edit.jpg"_s}));
            // Comes last so that it also covers the delayed refresh and the history request.
            QVERIFY2(seller.errors.isEmpty(), qPrintable(seller.errors.join(u'\n')));
        }
    }
};

TW_TEST_GUILESS_MAIN(TestRetouchJourney)

#include "tst_retouchJourney.moc"
