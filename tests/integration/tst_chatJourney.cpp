// Seller and buyer chat in their order's group, each through the chat page's history over the
// real chat SDK against a sandbox: messages once and in order on both sides, a reaction, a revoke,
// a photo dropped under a name that is no picture's, the order button of each side, and a message
// written while the service is down that shows failed and arrives once after the user resends it.
#include "provider/chat/appChatBackend.h"
#include "provider/chat/chatPageState.h"
#include "provider/chat/messageHistory.h"
#include "provider/common/appEvents.h"

#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"
#include "tst_orders_client.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString orderGroup = u"@MLRD#1001"_s; // demo order 1001: seller 10001, buyer 20001

QStringList texts(const MessageHistory &history) {
    QStringList all;
    for (const im::ImMessage &message : history.model().messages())
        all.append(message.text);
    return all;
}

// One side of the chat: its SDK session, the client's backend over it and the open history.
struct Side {
    ImTest::Client client;
    AppEvents events;
    AppChatBackend backend;
    MessageHistory history;
    Side(SandboxProcess &sandbox, const QString &user)
        : client(sandbox, user, 300)
        , backend(*client.manager, events)
        , history(backend, ImTest::groupConversation(orderGroup), false) {}
};

// A photo as a camera leaves it, under a name that says nothing about it.
QString photoNamedAsData(const QTemporaryDir &dir) {
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(QColor(0xFF6A8CAF));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    image.save(&jpeg, "JPEG", 85);
    const QString path = dir.filePath(u"样片-导出.dat"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg.data()) != jpeg.data().size())
        return {};
    return path;
}

} // namespace

class ChatJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void sellerAndBuyerChatInTheOrderGroup() {
        QTemporaryDir folder;
        auto sandbox = std::make_unique<SandboxProcess>(folder.filePath(u"data"_s));
        QVERIFY2(sandbox->isReady(), qPrintable(sandbox->errorString()));
        Side seller(*sandbox, u"txim10001"_s);
        Side buyer(*sandbox, u"txim20001"_s);
        QVERIFY(seller.client.ok());
        QVERIFY(buyer.client.ok());
        QVERIFY(QCoro::waitFor(seller.history.open()));
        QVERIFY(QCoro::waitFor(buyer.history.open()));
        const QStringList before = texts(seller.history);

        QVERIFY(QCoro::waitFor(seller.history.sendText(u"原片已上传"_s)));
        QVERIFY(QCoro::waitFor(buyer.history.sendText(u"收到，谢谢"_s)));
        QVERIFY(QCoro::waitFor(seller.history.sendText(u"有问题随时说"_s)));
        const QStringList expected =
            before + QStringList{u"原片已上传"_s, u"收到，谢谢"_s, u"有问题随时说"_s};
        QTRY_COMPARE(texts(seller.history), expected);
        QTRY_COMPARE(texts(buyer.history), expected);

        // The buyer reacts to the seller's first message; the seller sees it.
        const int row = seller.history.model().rowOf(seller.history.model().message(before.size()).msgID);
        const QString first = seller.history.model().message(row).msgID;
        QVERIFY(QCoro::waitFor(buyer.history.toggleReaction(first, u"👍"_s)));
        QTRY_VERIFY(!seller.history.model().message(seller.history.model().rowOf(first)).reactions.isEmpty());
        const im::ImReaction reaction =
            seller.history.model().message(seller.history.model().rowOf(first)).reactions.first();
        QCOMPARE(reaction.reactionID, u"👍"_s);
        QCOMPARE(reaction.userIDs, QStringList{u"txim20001"_s});

        // The seller revokes the last message; the buyer's row turns into the notice.
        const QString last = seller.history.model().message(seller.history.model().rowCount() - 1).msgID;
        QVERIFY(QCoro::waitFor(seller.history.revoke(last)));
        QTRY_COMPARE(buyer.history.model().message(buyer.history.model().rowOf(last)).status,
                     im::ImMessageStatus::revoked);
        QVERIFY(
            seller.history.revokedNotice(seller.history.model().message(seller.history.model().rowOf(last)))
                .offersReEdit);
        QCOMPARE(seller.history.reEditText(last), u"有问题随时说"_s);

        // The seller drops a photo named like data: it goes as a picture, the buyer gets it once.
        const int buyerRows = buyer.history.model().rowCount();
        QSignalSpy uploaded(&seller.backend, &ChatBackend::sendProgress);
        QVERIFY(QCoro::waitFor(seller.history.sendFiles({photoNamedAsData(folder)})));
        // The upload told how far it was, up to all of it.
        QVERIFY(!uploaded.isEmpty());
        QCOMPARE(uploaded.last().at(1).toLongLong(), uploaded.last().at(2).toLongLong());
        const im::ImMessage photo = seller.history.model().message(seller.history.model().rowCount() - 1);
        QCOMPARE(photo.elemType, im::ImElemType::image);
        QCOMPARE(photo.status, im::ImMessageStatus::sent);
        QTRY_VERIFY(buyer.history.model().rowOf(photo.msgID) >= 0);
        QTest::qWait(200);
        QCOMPARE(buyer.history.model().rowCount(), buyerRows + 1);
        const im::ImMessage received =
            buyer.history.model().message(buyer.history.model().rowOf(photo.msgID));
        QCOMPARE(received.elemType, im::ImElemType::image);
        QCOMPARE(received.imageElem.fileName, u"样片-导出.dat"_s);
        QVERIFY(received.imageElem.thumb.url.startsWith(u"https://"_s));
        QCOMPARE(QSize(received.imageElem.original.width, received.imageElem.original.height),
                 QSize(1200, 800));
        QVERIFY(received.imageElem.thumb.width <= 198 && received.imageElem.thumb.height <= 198);

        // The order button opens the order's workspace on each side's own side of it.
        QVERIFY(OrdersTestClient::connect(*sandbox));
        for (const auto &[userId, side, isBuyer] : {std::tuple{OrdersTestClient::demoSeller, &seller, false},
                                                    std::tuple{OrdersTestClient::demoBuyer, &buyer, true}}) {
            OrdersTestClient::signIn(*sandbox, userId);
            ChatPageState page(side->backend, false);
            page.open(ImTest::groupConversation(orderGroup));
            QTRY_VERIFY(page.showsOrderButton());
            QCOMPARE(page.isBuyer(), isBuyer);
            QSignalSpy routes(&side->events, &AppEvents::routeRequested);
            page.openOrder();
            QCOMPARE(routes.size(), 1);
            QCOMPARE(routes.first().at(0).toString(), u"manageImage"_s);
            const auto query = routes.first().at(1).value<AppEvents::Query>();
            QCOMPARE(query.value(u"order_id"_s), u"1001"_s);
            QCOMPARE(query.value(u"is_buyer"_s), isBuyer ? u"true"_s : u"false"_s);
        }

        // A text named like a photo goes as a file; the buyer saves it whole from the service.
        const QString notes = folder.filePath(u"拍摄清单.jpg"_s);
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("一、外景 3 套\n二、棚拍 2 套\n");
        }
        QVERIFY(QCoro::waitFor(seller.history.sendFiles({notes})));
        const QString fileId = seller.history.model().message(seller.history.model().rowCount() - 1).msgID;
        QTRY_VERIFY(buyer.history.model().rowOf(fileId) >= 0);
        const im::ImMessage fileMessage = buyer.history.model().message(buyer.history.model().rowOf(fileId));
        QCOMPARE(fileMessage.elemType, im::ImElemType::file);
        QCOMPARE(fileMessage.fileElem.fileName, u"拍摄清单.jpg"_s);
        QCOMPARE(fileMessage.fileElem.fileSize, QFileInfo(notes).size());
        const QString saved = folder.filePath(u"已保存.txt"_s);
        QVERIFY(QCoro::waitFor(buyer.backend.download(QUrl(fileMessage.fileElem.url), saved)));
        QFile savedFile(saved);
        QVERIFY(savedFile.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(savedFile.readAll()), u"一、外景 3 套\n二、棚拍 2 套\n"_s);

        // The service goes away: the message stays, failed; after the restart the resend arrives once.
        QSignalSpy dropped(seller.client.manager.get(), &im::ImManager::connecting);
        sandbox->stop();
        QVERIFY(dropped.wait(5000));
        QVERIFY(!QCoro::waitFor(seller.history.sendText(u"断线时写的"_s)));
        const int failedRow = seller.history.model().rowCount() - 1;
        const im::ImMessage failed = seller.history.model().message(failedRow);
        QCOMPARE(failed.status, im::ImMessageStatus::failed);
        QCOMPARE(failed.text, u"断线时写的"_s);
        sandbox = std::make_unique<SandboxProcess>(folder.filePath(u"data"_s));
        QVERIFY2(sandbox->isReady(), qPrintable(sandbox->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(seller.history.resend(failed.msgID)), 15000);
        QTRY_COMPARE(buyer.history.model().rowOf(failed.msgID) >= 0, true);
        QTest::qWait(300);
        QCOMPARE(texts(buyer.history).count(u"断线时写的"_s), 1);
        QCOMPARE(texts(seller.history).count(u"断线时写的"_s), 1);
        QCOMPARE(seller.history.model().message(seller.history.model().rowOf(failed.msgID)).status,
                 im::ImMessageStatus::sent);
    }
};

TW_TEST_GUILESS_MAIN(ChatJourneyTest)
#include "tst_chatJourney.moc"
