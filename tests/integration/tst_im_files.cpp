// Pictures, files and places in chat messages against a real sandbox: the bytes are uploaded
// first and the recipients get addresses and sizes the service worked out itself; uploads over
// the limits, of the wrong kind or of somebody else are refused; customer service's typing notice
// reaches the user without ever being stored.
#include "imTestClient.h"
#include "sandboxProcess.h"
#include "testEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace im;

namespace {
// These two accounts take turns as sender and receiver. Each side names a one-to-one conversation
// after the other end, so what the seller sends is found by the buyer under c2c_ plus the seller's
// id.
const QString seller = u"txim10001"_s;
const QString buyer = u"txim20001"_s;

// Paints two flat colour fields and returns the encoded bytes, which the tests later compare with
// what the service serves. A new QImage starts with undefined pixels, so the first fill has to
// cover the whole area before the lower half is painted over.
QByteArray jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(40, 120, 200));
    painter.fillRect(0, height / 2, width, height / 2, QColor(60, 160, 80));
    // Painting ends before the image is encoded, so that save() does not read an image a painter
    // is still active on.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

// One sandbox process serves all the tests in their declared order, so messages and unread counts
// left by one test are still there for the next. A test signs in its own clients, creates a
// message, passes it through sendTo() and checks the returned copy, the receiver's signal and, for
// uploads, the bytes behind the addresses. Clients are locals of a test and so go away before the
// sandbox they talk to.
class TestImFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    // The files stay until the test object is destroyed, so a message that is sent a second time
    // can still find its picture on disk.
    QTemporaryDir m_dir;

    // Gives an empty path when the file cannot be opened or written in full. An existing file of
    // the same name is truncated, which refusedUploads() uses for each of its rows. The QFile
    // closes on return, so the bytes are on disk before the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Keeps just the path of the address and drops its leading slash, because call() is given
    // routes without one: an address ending in /a/b.jpg is fetched as a/b.jpg.
    SandboxProcess::Response download(const QString &url) {
        return m_sandbox->call("GET", QUrl(url).path().mid(1));
    }

    // Takes the result of a create call as it is, so tests need no check between creating and
    // sending. A message that could not be created comes back with its own code and text and an
    // empty message, and nothing is sent.
    ImResult<ImMessage> sendTo(ImTest::Client &client, const ImResult<ImMessage> &created,
                               const QString &receiver) {
        if (!created.ok())
            return {created.code, created.desc, {}};
        // The empty last argument means no group. waitFor() runs the event loop until the send has
        // finished, so signals for other clients in this process may arrive before it returns.
        return QCoro::waitFor(client->messageManager().sendMessage(created.data, receiver, {}));
    }

private slots:
    // Qt Test runs this once before the other slots and skips them all if it fails, so they can
    // rely on a ready sandbox and a usable directory.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_sandbox = std::make_unique<SandboxProcess>();
        QVERIFY2(m_sandbox->isReady(), qPrintable(m_sandbox->errorString()));
    }

    void pictureArrivesWithItsSmallerCopies() {
        ImTest::Client sending(*m_sandbox, seller);
        ImTest::Client receiving(*m_sandbox, buyer);
        QVERIFY(sending.ok() && receiving.ok());
        // The spy has to exist before the send, since a signal emitted earlier would not be
        // recorded.
        QSignalSpy received(&receiving->messageManager(), &ImMessageManager::recvNewMessage);
        const QByteArray bytes = jpeg(1600, 1200);
        // The space and the Chinese characters test the way of the name through the upload; the
        // receiver must see it unchanged.
        const QString path = writeFile(u"样片 01.jpg"_s, bytes);

        const ImResult<ImMessage> sent =
            sendTo(sending, sending->messageManager().createImageMessage(path), buyer);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QCOMPARE(sent.data.elemType, ImElemType::image);
        // The sender's copy keeps the absolute local path, while the receiver's copy below must
        // have none, as that path means nothing on another machine.
        QCOMPARE(sent.data.imageElem.localPath, QFileInfo(path).absoluteFilePath());

        QTRY_COMPARE(received.size(), 1);
        const auto message = received.first().first().value<ImMessage>();
        QCOMPARE(message.elemType, ImElemType::image);
        const ImImageElem &image = message.imageElem;
        QCOMPARE(image.fileName, u"样片 01.jpg"_s);
        QVERIFY(image.localPath.isEmpty());
        QCOMPARE(image.original.size, bytes.size());
        QCOMPARE(QSize(image.original.width, image.original.height), QSize(1600, 1200));
        // The sides keep their 4:3 ratio: 1600 wide becomes 720, so 1200 becomes 540. For the
        // thumb, 198 * 1200 / 1600 is 148.5 and the fraction is dropped, giving 148.
        QCOMPARE(QSize(image.large.width, image.large.height), QSize(720, 540));
        QCOMPARE(QSize(image.thumb.width, image.thumb.height), QSize(198, 148));

        // Every address serves what the element says.
        const SandboxProcess::Response original = download(image.original.url);
        QCOMPARE(original.status, 200);
        // Comparing the bytes, not just the size, shows that the original is stored without being
        // encoded again.
        QCOMPARE(original.raw, bytes);
        for (const ImImage *copy : {&image.large, &image.thumb}) {
            const SandboxProcess::Response served = download(copy->url);
            QCOMPARE(served.status, 200);
            QCOMPARE(served.raw.size(), copy->size);
            // The served bytes are decoded here, so the stated width and height must be those of
            // the picture itself.
            QCOMPARE(QImage::fromData(served.raw).size(), QSize(copy->width, copy->height));
        }

        // The history holds the same element.
        const auto history =
            QCoro::waitFor(receiving->messageManager().getHistoryMessageList(u"c2c_"_s + seller, 1, {}));
        QVERIFY(history.ok());
        // One message was asked for without a starting point, which gives the newest one, the
        // picture just sent.
        QCOMPARE(history.data.first().imageElem.thumb.url, image.thumb.url);
        QCOMPARE(history.data.first().imageElem.original.size, bytes.size());
    }

    void fileArrivesWithNameSizeAndAddress() {
        ImTest::Client sending(*m_sandbox, buyer);
        ImTest::Client receiving(*m_sandbox, seller);
        QVERIFY(sending.ok() && receiving.ok());
        QSignalSpy received(&receiving->messageManager(), &ImMessageManager::recvNewMessage);
        QByteArray bytes;
        // The values run from 0 to 250 and start over, so the content includes zero bytes, and a
        // chunk that was lost or moved would normally show in the comparison.
        for (int i = 0; i < 3000; ++i)
            bytes.append(char(i % 251));
        const QString path = writeFile(u"contract.bin"_s, bytes);

        const ImResult<ImMessage> sent = sendTo(
            sending, sending->messageManager().createFileMessage(path, u"拍摄合同 (终版).pdf"_s), seller);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QTRY_COMPARE(received.size(), 1);
        const ImFileElem file = received.first().first().value<ImMessage>().fileElem;
        // The name passed to createFileMessage() wins over the name on disk, so contract.bin does
        // not reach the receiver.
        QCOMPARE(file.fileName, u"拍摄合同 (终版).pdf"_s);
        QCOMPARE(file.fileSize, 3000);
        const SandboxProcess::Response served = download(file.url);
        QCOMPARE(served.status, 200);
        QCOMPARE(served.raw, bytes);
        // A file is never offered for display as it is, whatever its bytes.
        QVERIFY(m_sandbox->call("GET", QUrl(file.url).path().mid(1) + u"/thumb"_s).status == 404);
    }

    void refusedUploads_data() {
        QTest::addColumn<bool>("image");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("desc");
        // One byte over the limit is the smallest size that must be refused, so these rows also
        // catch a comparison that is off by one.
        QTest::newRow("picture over 10 MB") << true << ImLimits::maxImageBytes + 1 << ImCode::fileTooLarge
                                            << u"图片大小超过 10 MB，无法发送"_s;
        QTest::newRow("file over 20 MB") << false << ImLimits::maxFileBytes + 1 << ImCode::fileTooLarge
                                         << u"文件大小超过 20 MB，无法发送"_s;
        // At 500 bytes the size is no reason to refuse, which leaves the content as the cause.
        QTest::newRow("bytes that are no picture")
            << true << qint64(500) << ImCode::invalidParameters << u"上传失败：不是可识别的图片"_s;
    }

    // Tries each row twice: once through the client, and once posted straight to the upload route,
    // where the client's own checks play no part.
    void refusedUploads() {
        QFETCH(bool, image);
        QFETCH(qint64, size);
        QFETCH(int, code);
        QFETCH(QString, desc);
        ImTest::Client sending(*m_sandbox, seller);
        QVERIFY(sending.ok());
        const QString path = writeFile(u"refused.bin"_s, QByteArray(size, 'x'));
        ImMessageManager &messages = sending->messageManager();
        const ImResult<ImMessage> created =
            image ? messages.createImageMessage(path) : messages.createFileMessage(path);
        // The refusal may come when the message is created or when it is sent; either way the
        // row's code and text are expected.
        const ImResult<ImMessage> result = created.ok() ? sendTo(sending, created, buyer) : created;
        QCOMPARE(result.code, code);
        QCOMPARE(result.desc, desc);

        // The service keeps its own limits for clients that do not: refused before the body is read.
        const QString route = image ? u"chat-upload/image"_s : u"chat-upload/file"_s;
        // The seller's own signature goes along, so the request is not refused for its sender but
        // for its body.
        const SandboxProcess::Response direct = m_sandbox->call(
            "POST", route, QByteArray(size, 'x'),
            {{"X-Chat-User", seller.toUtf8()}, {"X-Chat-Sig", ImTest::userSig(*m_sandbox, seller).toUtf8()}});
        // 1000 merely separates the rows: the 500 bytes that are no picture get 400, the two sizes
        // over the limits get 413.
        QCOMPARE(direct.status, size > 1000 ? 413 : 400);
    }

    // Posts to the upload route directly to vary user and signature, then puts the id of the one
    // accepted upload into messages of different senders and kinds.
    void uploadsNeedTheUploadersSignature() {
        const QByteArray bytes = jpeg(64, 48);
        const auto upload = [&](const QString &user, const QString &sig) {
            return m_sandbox->call("POST", u"chat-upload/image?name=a.jpg"_s, bytes,
                                   {{"X-Chat-User", user.toUtf8()}, {"X-Chat-Sig", sig.toUtf8()}});
        };
        // The signature itself is valid but belongs to the buyer, so it must not open an upload in
        // the seller's name.
        QCOMPARE(upload(seller, ImTest::userSig(*m_sandbox, buyer)).status, 401);
        QCOMPARE(upload(seller, {}).status, 401);
        // Here the user and the signature belong together, and the code in the reply's body is
        // compared where the two cases above look at the status.
        QCOMPARE(upload(seller, ImTest::userSig(*m_sandbox, seller, -10)).body.value(u"code"_s).toInt(),
                 70001);
        const SandboxProcess::Response stored = upload(seller, ImTest::userSig(*m_sandbox, seller));
        QCOMPARE(stored.status, 200);
        const QString fileId = stored.body.value(u"data"_s).toObject().value(u"fileID"_s).toString();
        QVERIFY(!fileId.isEmpty());

        // Only the uploader may send an upload, and only as the kind it was stored as.
        ImTest::Client other(*m_sandbox, buyer);
        ImTest::Client owner(*m_sandbox, seller);
        QVERIFY(other.ok() && owner.ok());
        ImResult<ImMessage> borrowed =
            other->messageManager().createImageMessage(writeFile(u"b.jpg"_s, bytes));
        // A message that already has a file id is not uploaded again, as the resend test shows, so
        // the service is handed the seller's id by the buyer.
        borrowed.data.imageElem.fileID = fileId;
        QCOMPARE(sendTo(other, borrowed, seller).code, ImCode::invalidParameters);
        ImResult<ImMessage> asFile = owner->messageManager().createFileMessage(writeFile(u"c.jpg"_s, bytes));
        // Right owner, wrong kind: the id was stored through the image route and is now sent as a
        // file.
        asFile.data.fileElem.fileID = fileId;
        QCOMPARE(sendTo(owner, asFile, buyer).code, ImCode::invalidParameters);
        ImResult<ImMessage> own = owner->messageManager().createImageMessage(writeFile(u"d.jpg"_s, bytes));
        own.data.imageElem.fileID = fileId;
        // The same id passes when its owner sends it as a picture, so the two refusals above come
        // from the sender and the kind and not from the id itself.
        const ImResult<ImMessage> sent = sendTo(owner, own, buyer);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QCOMPARE(QSize(sent.data.imageElem.original.width, sent.data.imageElem.original.height),
                 QSize(64, 48));
        // A small picture is its own smaller copies.
        QCOMPARE(sent.data.imageElem.thumb.size, bytes.size());
    }

    // A failed send stays resendable: a failed upload is uploaded again, a refused message after a
    // finished upload keeps the upload's id and is not uploaded twice.
    void resendsAfterFailuresUploadOnlyWhatIsMissing() {
        ImTest::Client sending(*m_sandbox, seller);
        QVERIFY(sending.ok());
        // The fault and the request log take the route with a leading slash, unlike the routes
        // given to call().
        const QString route = u"/chat-upload/image"_s;
        const ImResult<ImMessage> created =
            sending->messageManager().createImageMessage(writeFile(u"resend.jpg"_s, jpeg(320, 240)));
        QVERIFY(created.ok());
        // Uploads of earlier tests are dropped from the log, so the counts below belong to this
        // message alone.
        m_sandbox->clearRequests();

        QVERIFY(m_sandbox->setFault(route, {{u"status"_s, 500}}));
        const ImResult<ImMessage> dropped = sendTo(sending, created, buyer);
        QCOMPARE(dropped.code, ImCode::uploadFailed);
        QCOMPARE(dropped.data.status, ImMessageStatus::failed);
        // The returned copy, not the one passed in, tells how far the send got: without a file id,
        // the next attempt has to upload.
        QVERIFY(dropped.data.imageElem.fileID.isEmpty());
        m_sandbox->clearFaults();
        // The number of tries the client makes against the fault is left open; it just serves as
        // the base for the next count.
        const qsizetype failedUploads = m_sandbox->requests(route).size();
        QVERIFY(failedUploads >= 1);

        ImMessageManager &messages = sending->messageManager();
        const ImResult<ImMessage> refused =
            QCoro::waitFor(messages.sendMessage(dropped.data, u"nobody-at-all"_s, {}));
        // The upload now succeeds and the unknown receiver is what fails, so the returned message
        // is refused but holds a file id.
        QCOMPARE(refused.code, ImCode::invalidParameters);
        QVERIFY(!refused.data.imageElem.fileID.isEmpty());
        const qsizetype uploads = m_sandbox->requests(route).size();
        // Exactly one upload is added: with 1 failed request before, the log now holds 2.
        QCOMPARE(uploads, failedUploads + 1);

        // It is refused.data that must be sent, as created.data still lacks the id and would be
        // uploaded once more.
        const ImResult<ImMessage> resent = QCoro::waitFor(messages.sendMessage(refused.data, buyer, {}));
        QVERIFY2(resent.ok(), qPrintable(resent.desc));
        QCOMPARE(resent.data.imageElem.fileID, refused.data.imageElem.fileID);
        // The message keeps its id from creation through both failures, so the three attempts
        // count as one message.
        QCOMPARE(resent.data.msgID, created.data.msgID);
        QCOMPARE(m_sandbox->requests(route).size(), uploads);
    }

    void placeKeepsItsDescriptionAndCoordinates() {
        ImTest::Client sending(*m_sandbox, seller);
        QVERIFY(sending.ok());
        const ImResult<ImMessage> sent =
            sendTo(sending,
                   sending->messageManager().createLocationMessage(u"西湖/////杭州市西湖区"_s, 30.25, 120.15),
                   buyer);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QCOMPARE(sent.data.elemType, ImElemType::location);
        // The slashes are part of the text and must come back as they are, not split or shortened.
        QCOMPARE(sent.data.locationElem.desc, u"西湖/////杭州市西湖区"_s);
        QCOMPARE(sent.data.locationElem.latitude, 30.25);
        // Latitudes end at 90 degrees, so 91 is refused at creation and nothing is sent.
        QCOMPARE(sending->messageManager().createLocationMessage(u"x"_s, 91, 0).code,
                 ImCode::invalidParameters);
    }

    void stickersArriveWithTheirPackageAndName() {
        ImTest::Client sending(*m_sandbox, seller);
        ImTest::Client receiving(*m_sandbox, buyer);
        QVERIFY(sending.ok() && receiving.ok());
        QSignalSpy arrived(&receiving->messageManager(), &ImMessageManager::recvNewMessage);
        const ImResult<ImMessage> sent =
            sendTo(sending, sending->messageManager().createFaceMessage(4352, u"gcs01"_s), buyer);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QCOMPARE(sent.data.elemType, ImElemType::face);
        // The signal may have come in while sendTo() ran the event loop. wait() waits for a
        // further signal and would time out then, so the size is checked first.
        QVERIFY(arrived.size() == 1 || arrived.wait(3000));
        const auto message = arrived.first().first().value<ImMessage>();
        QCOMPARE(message.elemType, ImElemType::face);
        QCOMPARE(message.faceElem.index, 4352);
        QCOMPARE(message.faceElem.data, u"gcs01"_s);
        // The history gives it back the same way.
        const ImResult<QList<ImMessage>> page = QCoro::waitFor(
            receiving->messageManager().getHistoryMessageList(message.conversationID, 1, std::nullopt));
        QVERIFY(page.ok() && !page.data.isEmpty());
        QCOMPARE(page.data.first().faceElem.data, u"gcs01"_s);
        QCOMPARE(sending->messageManager().createFaceMessage(4351, {}).code, ImCode::invalidParameters);
    }

    // Needs an account that has not written to customer service before, because the history is
    // later expected to hold exactly two messages.
    void customerServiceTypesThenAnswers() {
        ImTest::Client user(*m_sandbox, u"txim20003"_s);
        QVERIFY(user.ok());
        QList<ImMessage> received;
        connect(&user->messageManager(), &ImMessageManager::recvNewMessage, this,
                [&received](const ImMessage &message) { received << message; });
        // Other conversations of this account may have unread messages, so the checks compare with
        // this starting value and not with zero.
        const int unreadBefore = user->totalUnread();

        const ImResult<ImMessage> sent =
            sendTo(user, user->messageManager().createTextMessage(u"请问档期"_s), u"customerservice"_s);
        QVERIFY2(sent.ok(), qPrintable(sent.desc));
        QTRY_COMPARE(received.size(), 1);
        const ImMessage typing = received.first();
        // The notice comes first and is marked as online only, which is why the total must not
        // move here.
        QVERIFY(typing.onlineOnly);
        QCOMPARE(typing.sender, u"customerservice"_s);
        QCOMPARE(typing.conversationID, u"c2c_customerservice"_s);
        QCOMPARE(typing.customData, u"{\"customerServicePlugin\":0,\"src\":\"typing\"}"_s);
        QCOMPARE(user->totalUnread(), unreadBefore);

        // The answer follows the notice after a delay, so it gets a time limit of its own, five
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);
        QVERIFY(!received.last().onlineOnly);
        QCOMPARE(received.last().elemType, ImElemType::text);
        // The total is updated separately from the message, so the check waits for it instead of
        // reading it once.
        QTRY_COMPARE(user->totalUnread(), unreadBefore + 1);

        // The notice was never stored: the history holds the question and the answer only.
        const auto history =
            QCoro::waitFor(user->messageManager().getHistoryMessageList(u"c2c_customerservice"_s, 10, {}));
        QCOMPARE(history.data.size(), 2);
        // The history runs from newest to oldest, so the question is the last entry and the answer
        // the first.
        QCOMPARE(history.data.last().text, u"请问档期"_s);

        // The helper sends the notice on its own, to whoever is online.
        ImTest::post(*m_sandbox, u"sandbox/chat/typing"_s, {{u"to"_s, u"txim20003"_s}});
        QTRY_COMPARE(received.size(), 3);
        QVERIFY(received.last().onlineOnly);
    }
};

// The class with Q_OBJECT lives in this source file, so the moc output has to be included after
// it.
TW_TEST_GUILESS_MAIN(TestImFiles)
#include "tst_im_files.moc"
