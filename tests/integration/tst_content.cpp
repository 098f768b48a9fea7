// Posts end to end against a real sandbox: the seller's lists by status, sorting and search, the
// round trip of a new post (upload → save → list → load for editing → save pictures), topics and
// users to mention, and another seller's post refused.
#include "provider/content/contentEditBackend.h"
#include "tst_orders_client.h"

#include "provider/common/appEvents.h"
#include "provider/content/editContentPageState.h"
#include "services/constantData/constantUserId.h"
#include "services/content/contentSuggestionServe.h"
#include "services/content/getContentServe.h"
#include "services/content/updateContentServe.h"
#include "services/oss/ossUploadService.h"
#include "services/settings/deploymentSettings.h"

#include "testEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace OrdersTestClient;

namespace {

// The bucket key the signed-in user's upload of `file` gets today (keyed by user and content).
QString bucketKey(const QString &file) {
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly))
        return {};
    // The key depends on who is signed in and on the file's bytes, so call this after signIn and
    // after the picture is written.
    return OSSUploadService::objectKey(
        OSSUploadService::keyPrefixFor({}, ConstantUserId::currentUserId()),
        QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Md5).toHex(), file,
        QDate::currentDate());
}

// Keeps the order of the posts, so comparing the result checks the sorting as well as the
// selection.
QList<qint64> idsOf(const QList<ContentWaterfallData> &posts) {
    QList<qint64> ids;
    for (const ContentWaterfallData &post : posts)
        ids << post.id;
    return ids;
}

} // namespace

// All slots share one sandbox, and what one writes stays for the next. The exact counts of
// published posts therefore stand in the slots before newPostRoundTrip, which publishes another;
// later slots only ask whether an id is in the list.
class ContentTest : public QObject {
    Q_OBJECT

    SandboxProcess m_sandbox;
    QTemporaryDir m_dir;
    AppEvents m_events;
    // Collects the error toasts, so that a test can check the message shown to the user and not
    // just the failed result.
    QStringList m_errors;

    // By default the post updated last comes first. A failed request gives an empty list and a
    // warning in the log, so when an isEmpty() check passes unexpectedly, look for that warning.
    QList<ContentWaterfallData> list(QList<int> status, QString sortField = u"updatetime"_s,
                                     QString sortType = u"desc"_s, QString keywords = {}) {
        ContentListQuery query;
        query.status = status;
        query.sortField = sortField;
        query.sortType = sortType;
        query.keywords = keywords;
        const auto rows = QCoro::waitFor(GetContentServe().getDisplayList(query));
        if (!rows)
            qWarning() << "list failed" << m_sandbox.standardError();
        return rows.value_or(QList<ContentWaterfallData>());
    }

    // The fill colour sets the file's bytes apart: pictures of equal size but different colour get
    // different hashes and so different bucket keys.
    QString writePicture(const QString &name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

private slots:
    void initTestCase() {
        // The namespace has to be written out, because inside a QObject class the plain name
        // connect finds QObject::connect.
        QVERIFY(OrdersTestClient::connect(m_sandbox));
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
    }

    // Runs before each test. Some tests leave the other seller signed in, so the demo seller signs
    // in again, and the toasts of the previous test are dropped.
    void init() {
        signIn(m_sandbox, demoSeller);
        m_errors.clear();
    }

    void listsTheSellersPostsByStatusGroup() {
        const QList<ContentWaterfallData> published = list({0});
        QCOMPARE(published.size(), 7);
        for (const ContentWaterfallData &post : published) {
            QCOMPARE(post.status, 0);
            QCOMPARE(post.type, 2);
            QCOMPARE(post.userInfo.id, demoSeller);
            QVERIFY(!post.attachPicture.isEmpty());
            QVERIFY(post.coverUrl.startsWith(m_sandbox.baseUrl()));
        }
        QCOMPARE(idsOf(list({1})), (QList<qint64>{7008, 7009}));
        // Two statuses in one query give one merged list.
        QCOMPARE(idsOf(list({4, 5})), (QList<qint64>{7010, 7011}));
        // Another seller sees none of them as their own.
        signIn(m_sandbox, otherSeller);
        QVERIFY(list({0, 1, 4, 5}).isEmpty());
    }

    void sortsAndSearches() {
        const QList<ContentWaterfallData> byLikes = list({0}, u"num_likes"_s, u"asc"_s);
        // The size is checked first because the loop over neighbours would pass on an empty list.
        // Equal like counts are allowed.
        QCOMPARE(byLikes.size(), 7);
        for (qsizetype i = 1; i < byLikes.size(); ++i)
            QVERIFY(byLikes[i - 1].numLikes <= byLikes[i].numLikes);
        QCOMPARE(list({0}, u"group_img_price"_s, u"desc"_s).first().id, 7003);
        // The quote is dropped before sending: "西'湖" looks for 西湖 in titles and bodies.
        const QList<ContentWaterfallData> found = list({0}, u"updatetime"_s, u"desc"_s, u"西'湖"_s);
        QCOMPARE(idsOf(found), QList<qint64>{7001});
        QVERIFY(list({0}, u"updatetime"_s, u"desc"_s, u"没有这个词"_s).isEmpty());
    }

    // A failed upload in the middle of a batch leaves its own place empty: every address stays
    // with its file.
    void perFileUploadsKeepTheirPlaces() {
        OSSUploadService::shared().reset();
        const QStringList files{writePicture(u"left.jpg"_s, {800, 600}, Qt::darkRed),
                                writePicture(u"middle.jpg"_s, {800, 600}, Qt::darkYellow),
                                writePicture(u"right.jpg"_s, {800, 600}, Qt::darkCyan)};
        const QString bucket = DeploymentSettings::ossBucket();
        // The address is known before the upload, since the key follows from user, content and
        // day. The fault therefore hits the middle file alone and leaves its neighbours untouched.
        const QString failing = u"/"_s + bucket + u"/"_s + bucketKey(files[1]);
        QVERIFY(m_sandbox.setFault(failing, {{u"status"_s, 500}}));
        const QList<std::optional<ContentImageUrlData>> pictures =
            QCoro::waitFor(UpdateContentServe::uploadContentImagesPerFile({}, files));
        // Cleared before the first check: a failing QVERIFY leaves the function at once, and the
        // fault would stay on for the following tests.
        m_sandbox.clearFaults();
        // The failed file still has its entry, an empty optional. A list of two would shift the
        // right picture into the middle place.
        QCOMPARE(pictures.size(), 3);
        QVERIFY(pictures[0] && pictures[2]);
        QVERIFY(!pictures[1]);
        QVERIFY(pictures[0]->originalImageUrl.endsWith(bucketKey(files[0])));
        QVERIFY(pictures[2]->originalImageUrl.endsWith(bucketKey(files[2])));
    }

    void newPostRoundTrip() {
        OSSUploadService::shared().reset();
        const QStringList files{writePicture(u"first.jpg"_s, {1600, 1200}, Qt::darkGreen),
                                writePicture(u"second.jpg"_s, {800, 600}, Qt::darkBlue)};
        QList<std::pair<double, bool>> progress;
        // The callback holds a reference to the local progress list, which is fine because waitFor
        // returns only when the upload has finished.
        const QList<ContentImageUrlData> pictures =
            QCoro::waitFor(UpdateContentServe::uploadContentImageAfterSelect(
                [&progress](double fraction, bool running) {
                    progress.append({fraction, running});
                },
                files));
        QCOMPARE(pictures.size(), 2);
        QVERIFY(pictures[0].originalImageUrl != pictures[1].originalImageUrl);
        // Sizes are whole kilobytes, rounded down: a file of 2500 bytes counts as 2.
        QCOMPARE(pictures[0].originalImageSize, QFileInfo(files[0]).size() / 1024);
        QCOMPARE(pictures[1].originalImageSize, QFileInfo(files[1]).size() / 1024);
        QVERIFY(pictures[0].originalImageUrl.contains(u"resource/uploads/"_s));
        QVERIFY(progress.size() > 1);
        QCOMPARE(progress.last(), (std::pair<double, bool>{1.0, false}));
        // Every report before the last still says running, so the end is announced exactly once,
        // together with the full fraction.
        for (qsizetype i = 0; i + 1 < progress.size(); ++i)
            QVERIFY(progress[i].second);

        // contentId is left alone here, which makes the save create a post; the second save below
        // sets it and changes the same post.
        ContentInfoToSave info;
        // A mention carries the user's id in triple braces behind the name. The text has to come
        // back from the service with this markup intact.
        info.content = u"新的一组 #风光摄影 @陈小雨{{{20001}}}"_s;
        info.coverUrl = pictures[0].compressedImageUrl;
        info.groupImgPrice = 50;
        // Built from the content, so it has to follow the line that sets it.
        info.keywords = u"湖畔,"_s + info.content;
        info.photoLocationId = 238;
        info.postLocationId = 238;
        info.singleImgPrice = 5;
        info.status = 1;
        info.title = u"湖畔"_s;
        info.userId = demoSeller;
        const qint64 id = QCoro::waitFor(UpdateContentServe::updateContentInfo(m_events, info));
        QVERIFY2(id > 0, qPrintable(m_errors.join(u'\n')));
        // The pictures are saved in a second call, which needs the id returned by the first.
        QVERIFY(QCoro::waitFor(UpdateContentServe::saveContentImgInfo(id, m_events, 5, pictures)));

        const QList<ContentWaterfallData> drafts = list({1});
        // The new post leads the seeded drafts 7008 and 7009 because the default order puts the
        // latest update first.
        QCOMPARE(drafts.first().id, id);
        QCOMPARE(drafts.first().attachPicture.size(), 2);
        QCOMPARE(drafts.first().attachPicture[0].url, pictures[0].originalImageUrl);
        QCOMPARE(drafts.first().attachPicture[1].singleImgPrice, 5);
        QCOMPARE(drafts.first().photoLocationInfo.id, 238);

        const auto loaded = QCoro::waitFor(GetContentServe().getContentInfoForPost(id));
        QVERIFY(loaded);
        QCOMPARE(loaded->title, u"湖畔"_s);
        QCOMPARE(loaded->content, info.content);
        QCOMPARE(loaded->photoLocationId, 238);
        QCOMPARE(loaded->attachPicture.size(), 2);
        // The same values carry other names once loaded: compressedImageUrl comes back as
        // compressedImgUrl and originalImageSize as size.
        QCOMPARE(loaded->attachPicture[1].compressedImgUrl, pictures[1].compressedImageUrl);
        QCOMPARE(loaded->attachPicture[1].size, pictures[1].originalImageSize);

        // Published with the pictures reordered: the list follows the new order.
        info.contentId = id;
        info.status = 0;
        // With contentId set the call returns that same id; a different one would mean that a
        // second post was created.
        QCOMPARE(QCoro::waitFor(UpdateContentServe::updateContentInfo(m_events, info)), id);
        const QList<ContentImageUrlData> reordered{pictures[1], pictures[0]};
        QVERIFY(QCoro::waitFor(UpdateContentServe::saveContentImgInfo(id, m_events, 5, reordered)));
        const auto again = QCoro::waitFor(GetContentServe().getContentInfoForPost(id));
        QVERIFY(again);
        QCOMPARE(again->attachPicture[0].url, pictures[1].originalImageUrl);
        // The post has to change lists: found among the published ones and gone from status 1.
        QVERIFY(idsOf(list({0})).contains(id));
        QVERIFY(!idsOf(list({1})).contains(id));
        QVERIFY(m_errors.isEmpty());
    }

    void anotherSellersPostIsRefused() {
        signIn(m_sandbox, otherSeller);
        QVERIFY(!QCoro::waitFor(GetContentServe().getContentInfoForPost(7001)));
        ContentInfoToSave info;
        info.contentId = 7001;
        info.title = u"改标题"_s;
        info.content = u"正文"_s;
        info.userId = otherSeller;
        // A refused save returns 0 instead of an id, and the reason arrives as a toast.
        QCOMPARE(QCoro::waitFor(UpdateContentServe::updateContentInfo(m_events, info)), 0);
        QCOMPARE(m_errors, QStringList{u"只能修改自己的内容"_s});
        const QList<ContentImageUrlData> picture{{u"https://x/o.jpg"_s, u"https://x/c.jpg"_s, 1}};
        // The pictures are saved by a call of their own, so the refusal is checked there too. Had
        // it gone through, the post's six pictures would no longer be the ones counted below.
        QVERIFY(!QCoro::waitFor(UpdateContentServe::saveContentImgInfo(7001, m_events, 1, picture)));
        // The owner has to sign in again to look, since the other seller cannot load this post at
        // all.
        signIn(m_sandbox, demoSeller);
        const auto untouched = QCoro::waitFor(GetContentServe().getContentInfoForPost(7001));
        QVERIFY(untouched);
        QCOMPARE(untouched->title, u"西湖晨雾"_s);
        QCOMPARE(untouched->attachPicture.size(), 6);
    }

    // The editor loads a published post, the seller renames it and moves its last picture to the
    // front; saved again, the post keeps its body and place and takes the new cover.
    void editorSavesALoadedPostAgain() {
        EditContentPageState state(7002, std::make_shared<AppContentEditBackend>(m_events), m_events);
        QCoro::waitFor(state.load());
        QCOMPARE(state.title(), u"良渚文化村的秋天"_s);
        QCOMPARE(state.pictures().size(), 4);
        QCOMPARE(state.singlePriceText(), u"15"_s);
        // Kept from before the save, as the text the stored post is compared with afterwards.
        const QString body = state.body();
        QVERIFY(body.contains(u"@陈小雨{{{20001}}}"_s));
        state.setTitle(u"良渚的秋天"_s);
        state.movePicture(3, 0);
        // Read after the move, so this is the former fourth picture, taken from index 3 to index
        // 0.
        const ContentImageUrlData cover = state.pictures().first();
        QVERIFY(QCoro::waitFor(state.postContent(EditContentPageState::publishedStatus)));
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n')));

        const auto saved = QCoro::waitFor(GetContentServe().getContentInfoForPost(7002));
        QVERIFY(saved);
        QCOMPARE(saved->title, u"良渚的秋天"_s);
        QCOMPARE(saved->content, body);
        QCOMPARE(saved->photoLocationId, 238);
        // The cover is the compressed copy and the first attachment the original, both of the
        // picture moved to the front.
        QCOMPARE(saved->coverUrl, cover.compressedImageUrl);
        QCOMPARE(saved->attachPicture.size(), 4);
        QCOMPARE(saved->attachPicture.first().url, cover.originalImageUrl);
        QVERIFY(idsOf(list({0})).contains(7002));
    }

    void topicsAndUsersToMention() {
        ContentSuggestionServe suggestions;
        const auto topics = QCoro::waitFor(suggestions.getContentTopicList(1, 10, u"西湖"_s));
        QVERIFY(topics);
        QCOMPARE(topics->size(), 2);
        QCOMPARE(topics->first().topic, u"西湖"_s); // more views first
        // An empty search text lists all topics: 12 of them make a page of 10, a page of 2 and an
        // empty third. This has to come before createTopic, which adds a thirteenth.
        const auto firstPage = QCoro::waitFor(suggestions.getContentTopicList(1, 10, QString()));
        QCOMPARE(firstPage->size(), 10);
        const auto secondPage = QCoro::waitFor(suggestions.getContentTopicList(2, 10, QString()));
        QCOMPARE(secondPage->size(), 2);
        QVERIFY(QCoro::waitFor(suggestions.getContentTopicList(3, 10, QString()))->isEmpty());

        QVERIFY(QCoro::waitFor(UpdateContentServe::createTopic(m_events, u"断桥残雪"_s)));
        const auto created = QCoro::waitFor(suggestions.getContentTopicList(1, 10, u"断桥"_s));
        QCOMPARE(created->size(), 1);
        QVERIFY(!QCoro::waitFor(UpdateContentServe::createTopic(m_events, u"断桥残雪"_s)));
        // Exactly one toast: the first creation raised none, the repeated name raised this one.
        QCOMPARE(m_errors, QStringList{u"话题已存在"_s});

        const auto users = QCoro::waitFor(suggestions.getSearchUserList(1, 10, u"陈小雨"_s));
        QVERIFY(users);
        QCOMPARE(users->size(), 1);
        QCOMPARE(users->first().id, demoBuyer);
        // Nobody is offered a mention of themselves.
        const auto self = QCoro::waitFor(suggestions.getSearchUserList(1, 10, u"林间影像"_s));
        // Checking the result itself first tells a search without matches from a failed one.
        QVERIFY(self && self->isEmpty());
    }
};

TW_TEST_GUILESS_MAIN(ContentTest)
#include "tst_content.moc"
