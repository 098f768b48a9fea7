/*
 * Checks how a post is loaded, edited and saved, using a fake backend that records requests and
 * returns prepared replies, and also covers the picture viewer. Most tests drive
 * EditContentPageState directly through loadedState(); the page tests go through
 * createEditContentPage() and real widgets. ScriptedUploads keeps every upload open until the test
 * ends it, so the test decides the finishing order. Replies have to be prepared before the call
 * that needs them. The backend is new for each test, while the events object, image cache and
 * storage are shared, with toasts collected from the events object into lists that init() empties.
 */
#include "composition/appComposition.h"
#include "controls/pictureViewerDialog.h"
#include "controls/postContent/postContentInputWidget.h"
#include "pages/contentPages/contentPictureGrid.h"
#include "pages/contentPages/editContentPage.h"
#include "provider/common/appEvents.h"
#include "provider/content/contentEditBackend.h"
#include "provider/content/editContentPageState.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/content/getContentServe.h"
#include "services/content/updateContentServe.h"
#include "services/storage/storage.h"

#include "fakeBackendTransport.h"
#include "testEnvironment.h"

#include "imagecache/networkImageCache.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// These paths are the keys for preparing replies and counting requests, so they must equal what
// the transport receives. This one gets a leading slash added here, while the two save paths are
// used as they are.
const QString forPostPath = u"/"_s + QString::fromUtf16(GetContentServe::forPostPath);
const QString savePath = QString::fromUtf16(UpdateContentServe::saveContentPath);
const QString imagesPath = QString::fromUtf16(UpdateContentServe::saveImagesPath);

// Builds the reply for post 9. Each picture is recognisable by its number: picture 3 has o3.jpg as
// its URL and 103 as its size. The location 17 differs from the default 238 used for new posts, so
// a test can tell a kept place from a replaced one.
QJsonObject postWithPictures(int pictures, qint64 photoLocationId = 17) {
    QJsonArray attached;
    for (int i = 0; i < pictures; ++i)
        attached.append(QJsonObject{{u"compressed_img_url"_s, u"https://b/c%1.jpg"_s.arg(i)},
                                    {u"url"_s, u"https://b/o%1.jpg"_s.arg(i)},
                                    {u"size"_s, 100 + i}});
    return {{u"attach_picture"_s, attached},
            {u"content"_s, u"晨雾 #西湖 "_s},
            {u"cover_url"_s, u"https://b/c0.jpg"_s},
            {u"id"_s, 9},
            {u"photo_location_desc"_s, u"断桥"_s},
            {u"photo_location_id"_s, photoLocationId},
            {u"title"_s, u"西湖晨雾"_s},
            {u"user_id"_s, 42},
            {u"single_img_price"_s, 10},
            {u"group_img_price"_s, 120},
            {u"role_code"_s, 3}};
}

// A body that is not a JSON object gives an empty object, so the value checks of the caller fail
// instead of crashing.
QJsonObject bodyOf(const FakeBackendTransport::Captured &request) {
    return QJsonDocument::fromJson(request.body).object();
}

// An upload that ends when the test says so, with or without a picture.
struct ScriptedUploads {
    // The timer that holds each upload open, by file path. It is shared between this map and the
    // running coroutine.
    QHash<QString, std::shared_ptr<QTimer>> finish;
    // Files not listed here succeed. The value is read only after the timer has fired, so a test
    // can set it while the upload is running.
    QHash<QString, bool> succeed;
    // The files in the order in which their uploads began.
    QStringList started;

    // The returned function refers to this object, so the object has to outlive every upload. The
    // tests declare it before the state, which means it is destroyed after it.
    AppContentEditBackend::Uploader uploader() {
        return [this](QString file, std::function<void(qint64, qint64)> onProgress)
                   -> QCoro::Task<std::optional<ContentImageUrlData>> {
            started << file;
            auto timer = std::make_shared<QTimer>();
            timer->setSingleShot(true);
            finish.insert(file, timer);
            // Reports half of the file at once, so the state has a known progress while the upload
            // is held.
            onProgress(50, 100);
            // Runs until end() makes it fire at once.
            timer->start(std::chrono::hours(1));
            co_await *timer;
            if (!succeed.value(file, true))
                co_return std::nullopt;
            // The URLs contain the local path, which lets a test see which file has joined the
            // post.
            co_return ContentImageUrlData{u"https://b/"_s + file, u"https://b/small-"_s + file, 1};
        };
    }
    // Restarts the timer with no delay. The upload therefore finishes in a later round of the
    // event loop and not inside this call, so callers wait for the effect. The file's upload must
    // have started already, because its timer is looked up here.
    void end(const QString &file) { finish.value(file)->start(0); }
};

} // namespace

// QTest runs the private slots as tests, apart from the set-up and clean-up names and the _data
// slots, which supply the rows for the test of the same name.
class EditContentPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the fake transport. The plain pointer below refers into it and is usable only between
    // init() and cleanup().
    std::unique_ptr<FakeBackend> m_backend;
    FakeBackendTransport *m_fake = nullptr;
    std::unique_ptr<NetworkImageCache> m_images;
    AppEvents m_events;
    QStringList m_errors;
    QStringList m_successes;
    // Runs parallel to m_successes: the same index gives the display time of that message.
    QList<int> m_successMs;

    // Sets the length of the file without writing any content, so a file of 101 MiB needs no
    // buffer of that size. It stops the program on failure, since QVERIFY returns without a value
    // and cannot be used in a function that returns one.
    QString file(const QString &name, qint64 bytes) {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !out.resize(bytes))
            qFatal("cannot create the test file");
        return path;
    }

    // A state with a loaded post of `pictures` pictures (none: a new post).
    std::unique_ptr<EditContentPageState> loadedState(int pictures,
                                                      AppContentEditBackend::Uploader uploader = {}) {
        // The reply has to be ready before load() asks for it. A new post has id 0 and gets no
        // reply prepared.
        if (pictures > 0)
            m_fake->replyEnvelope(forPostPath, 0, postWithPictures(pictures));
        auto state = std::make_unique<EditContentPageState>(
            pictures > 0 ? 9 : 0, std::make_shared<AppContentEditBackend>(m_events, std::move(uploader)),
            m_events);
        QCoro::waitFor(state->load());
        return state;
    }

    // Fills the text and price fields with acceptable values, so that a save gets past the input
    // checks. Pictures are left to the caller.
    static void fillIn(EditContentPageState &state) {
        state.setTitle(u"湖畔"_s);
        state.setBody(u"正文 #风光 "_s);
        state.setSinglePriceText(u"5"_s);
        state.setGroupPriceText(u"50"_s);
    }

private slots:
    void initTestCase() {
        // The preferences live in the temporary directory, so a run starts from an empty store and
        // leaves the user's own settings alone.
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        // The same user as in the post built by postWithPictures().
        ConstantUserId::setCurrentUserId(42);
        m_images = std::make_unique<NetworkImageCache>(nullptr, m_dir.filePath(u"images"_s));
        // Connected once, because the events object is shared by all the tests. Doing this in
        // init() would add a connection each time and record every toast several times.
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
        connect(&m_events, &AppEvents::successToastRequested, this, [this](const QString &t, int ms) {
            m_successes << t;
            m_successMs << ms;
        });
    }

    void init() {
        m_errors.clear();
        m_successes.clear();
        m_successMs.clear();
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
    }

    void cleanup() { m_backend.reset(); }

    // Closes the database before the temporary directory that holds its file is removed along with
    // the test object.
    void cleanupTestCase() { Storage::instance().close(); }

    // An empty refusal means that the pick is accepted. The limit is 30 pictures including those
    // on the page: 28 + 2 passes and 28 + 3 does not. A file of exactly 100 MiB is still allowed.
    // The last row breaks both rules, with 31 pictures and one file of 101 MiB, and expects the
    // message about the size.
    void refusedAndAcceptedPicks_data() {
        QTest::addColumn<int>("onPage");
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("refusal");
        const qint64 small = 300 * 1024;
        const qint64 mib = 1024 * 1024;
        QTest::newRow("28 + 3") << 28 << QList<qint64>{small, small, small} << u"最多上传30张，请重新选择"_s;
        QTest::newRow("28 + 2") << 28 << QList<qint64>{small, small} << QString();
        QTest::newRow("101 MiB among small ones")
            << 0 << QList<qint64>{small, 101 * mib, small} << u"文件大小不能超过100M"_s;
        QTest::newRow("exactly 100 MiB") << 0 << QList<qint64>{100 * mib} << QString();
        QTest::newRow("just above 100 MiB")
            << 0 << QList<qint64>{100 * mib + 1024} << u"文件大小不能超过100M"_s;
        QTest::newRow("too big wins over too many")
            << 29 << QList<qint64>{small, 101 * mib} << u"文件大小不能超过100M"_s;
    }
    void refusedAndAcceptedPicks() {
        QFETCH(int, onPage);
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, refusal);
        // The function gives no value when the pick is fine; this is mapped to an empty string to
        // match the column.
        QCOMPARE(EditContentPageState::refusePick(onPage, sizes).value_or(QString()), refusal);
    }

    // The whole pick is refused when one file is too big: nothing is uploaded.
    void aTooBigFileRefusesThePick() {
        ScriptedUploads uploads;
        auto state = loadedState(0, uploads.uploader());
        // The big file comes second, so checking the files one by one while starting them would
        // already have uploaded the first.
        const QStringList files{file(u"a.jpg"_s, 2048), file(u"huge.jpg"_s, 101LL * 1024 * 1024)};
        QVERIFY(!state->addPictures(files));
        QCOMPARE(m_errors, QStringList{u"文件大小不能超过100M"_s});
        QVERIFY(uploads.started.isEmpty());
        QVERIFY(!state->isUploading());
    }

    // 28 pictures loaded, 2 picked: both upload side by side; they join in the order they finish,
    // a failed one is reported and the other kept, and the overlay ends with the batch.
    void uploadsJoinInTheOrderTheyFinish() {
        ScriptedUploads uploads;
        auto state = loadedState(28, uploads.uploader());
        QCOMPARE(state->pictures().size(), 28);
        // Picture number 3 was given the size 100 + 3, which shows that both the order and the
        // size survived loading.
        QCOMPARE(state->pictures().at(3).originalImageSize, 103);
        QCOMPARE(state->roleCode(), 3);
        const QStringList files{file(u"one.jpg"_s, 2048), file(u"two.jpg"_s, 4096)};
        QVERIFY(state->addPictures(files));
        // No events have been processed since the pick, so both uploads must have been started
        // inside addPictures() itself, neither waiting for the other.
        QCOMPARE(uploads.started, files);
        QVERIFY(state->isUploading());
        // Both uploads have reported 50 of 100, so the batch as a whole stands at one half.
        QCOMPARE(state->uploadProgress(), 0.5);
        // A third pick while two are under way would make 31.
        QVERIFY(!state->addPictures({file(u"three.jpg"_s, 1024)}));
        QCOMPARE(m_errors, QStringList{u"最多上传30张，请重新选择"_s});

        // The file that started first is set to fail and is ended last, so finishing order and
        // starting order differ.
        uploads.succeed.insert(files[0], false);
        uploads.end(files[1]);
        QVERIFY(QTest::qWaitFor([&] { return state->pictures().size() == 29; }, 2000));
        // One upload is still open, so the batch has not ended although a picture has joined.
        QVERIFY(state->isUploading());
        uploads.end(files[0]);
        QVERIFY(QTest::qWaitFor([&] { return !state->isUploading(); }, 2000));
        QCOMPARE(state->pictures().size(), 29);
        QCOMPARE(state->pictures().last().originalImageUrl, u"https://b/"_s + files[1]);
        // Only the last error is compared, because the refused third pick has already left one in
        // the list.
        QCOMPARE(m_errors.last(), u"上传失败"_s);
    }

    // Pictures added while the post was still loading stay, after the post's own.
    void picturesAddedWhileLoadingStay() {
        ScriptedUploads uploads;
        // The reply is held back until release(), which keeps the post loading while a picture is
        // added.
        m_fake->hang(forPostPath, FakeBackendTransport::envelope(0, postWithPictures(2)));
        EditContentPageState state(9, std::make_shared<AppContentEditBackend>(m_events, uploads.uploader()),
                                   m_events);
        auto loading = state.load();
        const QString added = file(u"early.jpg"_s, 2048);
        QVERIFY(state.addPictures({added}));
        uploads.end(added);
        // Only the added picture is there at this point, as the two from the post are still on
        // their way.
        QVERIFY(QTest::qWaitFor([&] { return state.pictures().size() == 1; }, 2000));
        m_fake->release();
        QCoro::waitFor(std::move(loading));
        // The post's own two pictures come first, then the added one, although it was there
        // earlier.
        QCOMPARE(state.pictures().size(), 3);
        QCOMPARE(state.pictures().at(0).originalImageUrl, u"https://b/o0.jpg"_s);
        QCOMPARE(state.pictures().last().originalImageUrl, u"https://b/"_s + added);
    }

    // Each row spoils a single field and keeps the others valid, so the expected message can come
    // only from the check of that field. An empty price is treated like 0 and gets the same
    // message.
    void inputProblemsStopTheSave_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no title") << ""
                                  << "正文" << 1 << "5"
                                  << "50" << u"标题不能为空"_s;
        QTest::newRow("no body") << "标题"
                                 << "" << 1 << "5"
                                 << "50" << u"正文内容不能为空"_s;
        QTest::newRow("no picture") << "标题"
                                    << "正文" << 0 << "5"
                                    << "50" << u"请上传至少一张图片"_s;
        QTest::newRow("single price 0") << "标题"
                                        << "正文" << 1 << "0"
                                        << "50" << u"单张价格不能低于1积分"_s;
        QTest::newRow("single price empty") << "标题"
                                            << "正文" << 1 << ""
                                            << "50" << u"单张价格不能低于1积分"_s;
        QTest::newRow("set price empty") << "标题"
                                         << "正文" << 1 << "5"
                                         << "" << u"套图价格不能低于1积分"_s;
    }
    void inputProblemsStopTheSave() {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, pictures);
        QFETCH(QString, single);
        QFETCH(QString, group);
        QFETCH(QString, toast);
        // With 0 pictures this is a new post; otherwise post 9 is loaded and its texts and prices
        // are overwritten below.
        auto state = loadedState(pictures);
        state->setTitle(title);
        state->setBody(body);
        state->setSinglePriceText(single);
        state->setGroupPriceText(group);
        QVERIFY(!QCoro::waitFor(state->postContent(EditContentPageState::publishedStatus)));
        QCOMPARE(m_errors, QStringList{toast});
        // The input is checked before anything is sent, and the state must not remain in posting,
        // or the user could not try again.
        QCOMPARE(m_fake->requestCount(savePath), 0);
        QVERIFY(!state->isPosting());
    }

    // A new post goes out with id 0 and the default place for both locations; a loaded post
    // keeps its shooting place.
    void savedLocationsAndIds_data() {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<qint64>("contentId");
        QTest::addColumn<qint64>("photoLocation");
        QTest::newRow("new post") << 0 << qint64(0) << qint64(238);
        QTest::newRow("loaded post") << 2 << qint64(9) << qint64(17);
    }
    void savedLocationsAndIds() {
        QFETCH(int, loaded);
        QFETCH(qint64, contentId);
        QFETCH(qint64, photoLocation);
        ScriptedUploads uploads;
        auto state = loadedState(loaded, uploads.uploader());
        // A new post has no pictures and would be stopped by the input check, so one is uploaded
        // first.
        if (loaded == 0) {
            QVERIFY(state->addPictures({file(u"p.jpg"_s, 2048)}));
            uploads.end(uploads.started.first());
            QVERIFY(QTest::qWaitFor([&] { return state->pictures().size() == 1; }, 2000));
        }
        fillIn(*state);
        // The save replies with 77, an id that differs from both 0 and 9, so its use in the
        // picture request can be recognised.
        m_fake->replyEnvelope(savePath, 0, 77);
        m_fake->replyEnvelope(imagesPath, 0, true);
        QVERIFY(QCoro::waitFor(state->postContent(EditContentPageState::draftStatus)));
        // A successful save sends two requests, first the post and then its pictures, so the post
        // is the one before the last.
        const QJsonObject sent = bodyOf(m_fake->requests().at(m_fake->requestCount() - 2));
        QCOMPARE(sent.value(u"content_id"_s).toInteger(), contentId);
        QCOMPARE(sent.value(u"photo_location_id"_s).toInteger(), photoLocation);
        QCOMPARE(sent.value(u"post_location_id"_s).toInteger(), 238);
        QCOMPARE(sent.value(u"status"_s).toInt(), 1);
        // The keywords are the title and the whole body joined by a comma, including the trailing
        // space of the body.
        QCOMPARE(sent.value(u"keywords"_s).toString(), u"湖畔,正文 #风光 "_s);
        // The cover is the small version of the first picture.
        QCOMPARE(sent.value(u"cover_url"_s).toString(), state->pictures().first().compressedImageUrl);
        QCOMPARE(sent.value(u"single_img_price"_s).toInt(), 5);
        QCOMPARE(sent.value(u"group_img_price"_s).toInt(), 50);
        const QJsonObject pictures = bodyOf(m_fake->requests().last());
        QCOMPARE(pictures.value(u"img_data"_s).toArray().size(), state->pictures().size());
        // The pictures are tied to the id returned by the save, 77, and not to the id that was
        // sent. This holds for the loaded post too, which was sent as 9.
        QCOMPARE(pictures.value(u"img_data"_s).toArray().first()[u"entranceContentId"_s].toInteger(), 77);
        QCOMPARE(m_successes, QStringList{u"存为草稿成功"_s});
    }

    // A refused save sends no pictures and leaves the page open for another try.
    void refusedSaveSendsNoPictures() {
        auto state = loadedState(2);
        fillIn(*state);
        // The message in the refusing reply is what the user has to see, word for word.
        m_fake->replyEnvelope(savePath, 40000, {}, u"标题含有敏感词"_s);
        QVERIFY(!QCoro::waitFor(state->postContent(EditContentPageState::publishedStatus)));
        QCOMPARE(m_errors, QStringList{u"标题含有敏感词"_s});
        QCOMPARE(m_fake->requestCount(imagesPath), 0);
        QVERIFY(!state->isPosting());
        QVERIFY(m_successes.isEmpty());
    }

    // Two clicks on "发布" while the first save runs: one save, one success, one step back.
    void doublePublishSendsOneSave() {
        // Prepared before the page is created, because the page loads its post without being asked
        // by the test.
        m_fake->replyEnvelope(forPostPath, 0, postWithPictures(2));
        int wentBack = 0;
        const std::unique_ptr<EditContentPage> shown(
            createEditContentPage(9, m_events, *m_images, [&wentBack] { ++wentBack; }));
        EditContentPage &page = *shown;
        QVERIFY(QTest::qWaitFor([&] { return page.state().pictures().size() == 2; }, 2000));
        QCOMPARE(page.findChild<QLineEdit *>(u"titleField"_s)->text(), u"西湖晨雾"_s);
        QCOMPARE(page.findChild<QLineEdit *>(u"singlePriceField"_s)->text(), u"10"_s);
        QCOMPARE(page.pictureGrid()->count(), 2);
        QCOMPARE(page.bodyField()->text(), u"晨雾 #西湖 "_s);
        // The reply to the save is held back, so the second click arrives while the first save is
        // still running.
        m_fake->hang(savePath, FakeBackendTransport::envelope(0, 9));
        m_fake->replyEnvelope(imagesPath, 0, true);
        auto *publish = page.findChild<QPushButton *>(u"publishButton"_s);
        QTest::mouseClick(publish, Qt::LeftButton);
        QTest::mouseClick(publish, Qt::LeftButton);
        // The request goes out asynchronously, so the test waits until the fake is holding it
        // before looking at the posting state.
        QVERIFY(QTest::qWaitFor([this] { return m_fake->waiting() == 1; }, 2000));
        QVERIFY(page.state().isPosting());
        m_fake->release();
        QVERIFY(QTest::qWaitFor([&] { return wentBack == 1; }, 2000));
        QCOMPARE(m_fake->requestCount(savePath), 1);
        QCOMPARE(m_fake->requestCount(imagesPath), 1);
        // Compares the last message, since the notice shown on opening a page may be in the list
        // as well.
        QCOMPARE(m_successes.last(), u"发布成功"_s);
        // Leaves a moment for a second step back to show up; checking only once would miss a late
        // one.
        QTest::qWait(20);
        QCOMPARE(wentBack, 1);
    }

    // Opens the page with id 0, a new post, so no post may be requested. The notice arrives as a
    // success message with its own display time.
    void openingShowsTheOriginalityNotice() {
        const std::unique_ptr<EditContentPage> shown(createEditContentPage(0, m_events, *m_images, {}));
        EditContentPage &page = *shown;
        QVERIFY(QTest::qWaitFor([this] { return !m_successes.isEmpty(); }, 2000));
        QCOMPARE(
            m_successes.first(),
            u"请注意，本页面要求您上传的图片必须是您本人原创作品。严禁上传他人拍摄、纯AI生成或任何非您本人"
            u"创作的图片，本平台也不支持蹭拍行为。若因图片内容引发任何法律纠纷或侵权问题，本平台将保留追究"
            u"上传者法律责任的权利。请确保您的上传内容合法、合规，以维护平台的良好秩序。"_s);
        QCOMPARE(m_successMs.first(), EditContentPage::noticeMs);
        QCOMPARE(m_fake->requestCount(forPostPath), 0);
        QCOMPARE(page.findChild<QLineEdit *>(u"titleField"_s)->maxLength(), 20);
    }

    // The viewer starts at the tapped picture, stops at both ends and closes on a tap.
    void viewerStepsAndCloses() {
        QWidget owner;
        owner.resize(800, 600);
        // The start index counts from 0, so 2 is the last of the three pictures and there is no
        // next one to offer.
        PictureViewerDialog viewer(
            *m_images, {u"https://b/1.jpg"_s, u"https://b/2.jpg"_s, u"https://b/3.jpg"_s}, 2, &owner);
        viewer.resize(800, 600);
        viewer.show();
        QCOMPARE(viewer.current(), 2);
        QVERIFY(!viewer.findChild<QToolButton *>(u"nextPicture"_s)->isVisible());
        viewer.step(1);
        QCOMPARE(viewer.current(), 2);
        // Three steps back from index 2 lead to 1, then 0, and the third has to stay at 0.
        viewer.step(-1);
        viewer.step(-1);
        viewer.step(-1);
        QCOMPARE(viewer.current(), 0);
        QVERIFY(!viewer.findChild<QToolButton *>(u"previousPicture"_s)->isVisible());
        QVERIFY(viewer.findChild<QToolButton *>(u"nextPicture"_s)->isVisible());
        // The middle of the viewer, which was resized to 800 by 600 above.
        QTest::mouseClick(&viewer, Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(viewer.result(), int(QDialog::Rejected));
        QVERIFY(!viewer.isVisible());
    }

    void reorderingAndRemovingPictures() {
        auto state = loadedState(4);
        // The second number is the final position of the picture: o0, o1, o2, o3 becomes o1, o2,
        // o0, o3.
        state->movePicture(0, 2);
        QCOMPARE(state->pictures().at(2).originalImageUrl, u"https://b/o0.jpg"_s);
        QCOMPARE(state->pictures().at(0).originalImageUrl, u"https://b/o1.jpg"_s);
        state->movePicture(3, 7); // outside: nothing
        // Removes o1, which moved to the front, and leaves o2, o0, o3. This also confirms that the
        // move from outside the range above changed nothing.
        state->removePicture(0);
        QCOMPARE(state->pictures().size(), 3);
        QCOMPARE(state->pictures().first().originalImageUrl, u"https://b/o2.jpg"_s);
    }
};

TW_TEST_WIDGETS_MAIN(EditContentPageTest)
#include "tst_editContentPage.moc"
