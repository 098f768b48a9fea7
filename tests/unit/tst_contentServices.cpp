/*
 * Exercises the services that list, load, save and illustrate posts, together with the records
 * they exchange. Sample builders supply JSON in the shape the records read; tests script it on a
 * fake transport, call a service and then look at three things: the returned value, the captured
 * request and the error toasts. Loading and saving differ in how they fail: the reading calls
 * return no value and stay silent, while the saving calls also send a toast through the shared
 * events object. The stored session token is a further shared state, so it is reset before each
 * test.
 */
#include "models/content/contentImageData.h"
#include "models/content/contentReplyModels.h"
#include "provider/common/appEvents.h"
#include "services/backend/backendClient.h"
#include "services/constantData/constantUserId.h"
#include "services/constantData/tokenService.h"
#include "services/content/contentSuggestionServe.h"
#include "services/content/getContentServe.h"
#include "services/content/updateContentServe.h"
#include "services/storage/storage.h"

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

const QString listPath = QString::fromUtf16(GetContentServe::listPath);
// A slash is put in front of this constant, while the others are used as they are, because the
// script is looked up by the path of the request.
const QString forPostPath = u"/"_s + QString::fromUtf16(GetContentServe::forPostPath);
const QString topicPath = QString::fromUtf16(ContentSuggestionServe::topicListPath);
const QString userPath = QString::fromUtf16(ContentSuggestionServe::userListPath);
const QString savePath = QString::fromUtf16(UpdateContentServe::saveContentPath);
const QString imagesPath = QString::fromUtf16(UpdateContentServe::saveImagesPath);
const QString topicSavePath = QString::fromUtf16(UpdateContentServe::saveTopicPath);

QJsonObject attachPicture(int id) {
    return {{u"compressed_img_url"_s, u"https://b/c%1.jpg"_s.arg(id)},
            {u"entrance_content_id"_s, 9},
            {u"original_content_id"_s, 9},
            {u"id"_s, id},
            {u"img_access_id"_s, 0},
            {u"is_bought"_s, false},
            {u"name"_s, u"IMG_%1.jpg"_s.arg(id)},
            {u"single_img_price"_s, 10},
            {u"url"_s, u"https://b/o%1.jpg"_s.arg(id)},
            {u"size"_s, 2048},
            {u"pin_id"_s, 0},
            {u"is_pinned"_s, false},
            {u"user_id"_s, 42}};
}

// A full post as the list returns it, with two pictures and nested objects. Coordinates are
// strings while the counts are numbers, and the place of the photo has three more keys than the
// place of the post. Tests break single members of it, so everything else has to be valid, or a
// refusal could have the wrong cause.
QJsonObject post(int id) {
    return {
        {u"attach_picture"_s, QJsonArray{attachPicture(1), attachPicture(2)}},
        {u"content"_s, u"西湖晨光 #风光{{{3}}} @阿远{{{7}}}"_s},
        {u"cover_url"_s, u"https://b/c1.jpg"_s},
        {u"id"_s, id},
        {u"group_img_price"_s, 100},
        {u"my_favorite_info"_s, QJsonObject{{u"id"_s, 0}, {u"is_favorited"_s, false}}},
        {u"my_like_info"_s, QJsonObject{{u"id"_s, 5}, {u"is_liked"_s, true}}},
        {u"num_likes"_s, 12},
        {u"num_favorites"_s, 3},
        {u"num_forwards"_s, 0},
        {u"num_comments"_s, 1},
        {u"num_views"_s, 12500},
        {u"num_reads"_s, 800},
        {u"photo_location_info"_s, QJsonObject{{u"city"_s, u"杭州"_s},
                                               {u"country"_s, u"中国"_s},
                                               {u"district"_s, u"西湖区"_s},
                                               {u"id"_s, 238},
                                               {u"latitude"_s, u"30.25"_s},
                                               {u"location_desc"_s, u"断桥"_s},
                                               {u"longitude"_s, u"120.15"_s}}},
        {u"post_location_info"_s, QJsonObject{{u"city"_s, u"杭州"_s},
                                              {u"country"_s, u"中国"_s},
                                              {u"district"_s, u"西湖区"_s},
                                              {u"id"_s, 238}}},
        {u"single_img_price"_s, 10},
        {u"title"_s, u"西湖晨光"_s},
        {u"updatetime"_s, 1'765'000'000},
        {u"user_info"_s, QJsonObject{{u"avatar_url"_s, u""_s},
                                     {u"id"_s, 42},
                                     {u"name"_s, u"光影工作室"_s},
                                     {u"my_follow_id"_s, 0},
                                     {u"is_my_follow"_s, false},
                                     {u"follow_me_id"_s, 0},
                                     {u"is_follow_me"_s, false}}},
        {u"status"_s, 0},
        {u"type"_s, 2},
    };
}

// The reply for editing has a shape of its own: the photo's place is flat, as an id and a text,
// pictures have just three keys, and role_code is present. It therefore needs its own sample and
// its own record.
QJsonObject postForEditing() {
    return {{u"attach_picture"_s, QJsonArray{QJsonObject{{u"compressed_img_url"_s, u"https://b/c1.jpg"_s},
                                                         {u"url"_s, u"https://b/o1.jpg"_s},
                                                         {u"size"_s, 2048}}}},
            {u"content"_s, u"正文"_s},
            {u"cover_url"_s, u"https://b/c1.jpg"_s},
            {u"id"_s, 9},
            {u"photo_location_desc"_s, u"断桥"_s},
            {u"photo_location_id"_s, 17},
            {u"title"_s, u"西湖晨光"_s},
            {u"user_id"_s, 42},
            {u"single_img_price"_s, 10},
            {u"group_img_price"_s, 100},
            {u"role_code"_s, 1}};
}

// The views depend on the id, so topic(1) has 101 and topic(2) has 102.
QJsonObject topic(int id) {
    return {{u"id"_s, id}, {u"num_views"_s, 100 + id}, {u"topic"_s, u"风光%1"_s.arg(id)}};
}

QJsonObject user(int id) {
    return {{u"accum_sell"_s, 0},
            {u"avatar_url"_s, u""_s},
            {u"follow_me_id"_s, 0},
            {u"id"_s, id},
            {u"intro"_s, u""_s},
            {u"is_follow_me"_s, false},
            {u"is_my_follow"_s, true},
            {u"my_follow_id"_s, 3},
            {u"name"_s, u"阿远"_s},
            {u"num_contents"_s, 4},
            {u"num_follows"_s, 5},
            {u"num_fans"_s, 6},
            {u"follow_me_updatetime"_s, 0},
            {u"my_follow_updatetime"_s, 1}};
}

// A body that is not a JSON object gives an empty object, so comparisons with expected fields fail
// instead of crashing.
QJsonObject bodyOf(const FakeBackendTransport::Captured &request) {
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class ContentServicesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    FakeBackendTransport *m_fake = nullptr;
    // One events object lives as long as the test class and is passed to the saving calls, which
    // report their errors through it.
    AppEvents m_events;
    // Toast texts in the order they arrived. Tests compare the whole list, so an unexpected extra
    // toast fails as well.
    QStringList m_errors;

private slots:
    void initTestCase() {
        QVERIFY(QCoro::waitFor(Storage::instance().init(m_dir.filePath(u"prefs.sqlite"_s))));
        ConstantUserId::setCurrentUserId(42);
        // Connected once for the whole class. Connecting in init instead would add a connection
        // per test and record each toast several times.
        connect(&m_events, &AppEvents::errorToastRequested, this,
                [this](const QString &t) { m_errors << t; });
    }

    void init() {
        m_errors.clear();
        // A known token makes a change visible: after a call it is either still "session" or the
        // one that came in the reply. QTest runs init before each data row too, so rows cannot
        // influence one another.
        QCoro::waitFor(TokenService::setData(u"session"_s));
        m_backend = std::make_unique<FakeBackend>();
        m_fake = &m_backend->transport();
    }

    void cleanup() { m_backend.reset(); }

    void cleanupTestCase() { Storage::instance().close(); }

    // Every record reads all its keys and writes the same ones back.
    void recordsRoundTrip() {
        // The whole envelope is part of the round trip, not just the posts. exdata is null because
        // any other value makes the record refuse the reply.
        const QJsonObject list{{u"code"_s, 0},
                               {u"data"_s, QJsonArray{post(9)}},
                               {u"exdata"_s, QJsonValue::Null},
                               {u"message"_s, u"成功"_s},
                               {u"time"_s, 1},
                               {u"token"_s, u"t"_s}};
        const auto model = ContentWaterfallModel::fromJson(list);
        QVERIFY(model);
        QCOMPARE(model->data.first().attachPicture.size(), 2);
        QCOMPARE(model->data.first().photoLocationInfo.locationDesc, u"断桥"_s);
        // Comparing complete objects finds a key that is read but not written back, and one that
        // is written under another name.
        QCOMPARE(model->toJson(), list);

        QCOMPARE(InitEditContentInfoData::fromJson(postForEditing())->toJson(), postForEditing());
        QCOMPARE(ContentTopicListData::fromJson(topic(1))->toJson(), topic(1));
        QCOMPARE(SearchUserListData::fromJson(user(7))->toJson(), user(7));

        // The pictures to send are built from an uploaded picture, a post id and a price. The one
        // id 77 fills both the entrance and the original content id, as the next checks show.
        const ContentImgToSend toSend =
            ContentImgToSend::from({u"https://b/o.jpg"_s, u"https://b/c.jpg"_s, 3}, 77, 20);
        QCOMPARE(toSend.entranceContentId, 77);
        QCOMPARE(toSend.originalContentId, 77);
        QCOMPARE(ContentImgToSend::fromJson(toSend.toJson()), toSend);
        const QJsonObject url{
            {u"originalImageUrl"_s, u"o"_s}, {u"compressedImageUrl"_s, u"c"_s}, {u"originalImageSize"_s, 3}};
        QCOMPARE(ContentImageUrlData::fromJson(url)->toJson(), url);
    }

    // A missing or mistyped member anywhere, or a non-null "exdata", refuses the reply.
    void malformedRepliesAreRefused_data() {
        // The third column is the place the error message must name, written as a path from the
        // top of the reply with list positions in brackets.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing title") << u"title"_s << QJsonValue() << u"data[0].title"_s;
        // The object is there but lacks is_liked, so the message must go down to the missing
        // member and not stop at my_like_info.
        QTest::newRow("nested like flag") << u"my_like_info"_s << QJsonValue(QJsonObject{{u"id"_s, 1}})
                                          << u"data[0].my_like_info.is_liked"_s;
        // An empty picture lacks all its members. The expected text ends at the list position, so
        // the test does not depend on which member is read first.
        QTest::newRow("picture without size")
            << u"attach_picture"_s << QJsonValue(QJsonArray{QJsonObject{}}) << u"data[0].attach_picture[0]"_s;
        QTest::newRow("views as text") << u"num_views"_s << QJsonValue(u"12"_s) << u"data[0].num_views"_s;
        // An empty path is the mark for a value that goes into the envelope's exdata, with the
        // post itself left intact.
        QTest::newRow("exdata set") << QString() << QJsonValue(1) << u"exdata"_s;
    }
    void malformedRepliesAreRefused() {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QJsonObject row = post(9);
        QJsonValue exdata = QJsonValue::Null;
        if (path.isEmpty())
            exdata = value;
        else if (value.isUndefined())
            row.remove(path);
        else
            row.insert(path, value);
        const QJsonObject reply{{u"code"_s, 0},        {u"data"_s, QJsonArray{row}},
                                {u"exdata"_s, exdata}, {u"message"_s, u""_s},
                                {u"time"_s, 1},        {u"token"_s, u"t"_s}};
        QString failure;
        QVERIFY(!ContentWaterfallModel::fromJson(reply, &failure));
        // Tests for a part of the message, so its wording may change as long as the place is still
        // named. The full message is printed on failure.
        QVERIFY2(failure.contains(error), qPrintable(failure));
    }

    void listQueryCarriesTheFixedFieldsAndCleanedKeywords() {
        // The last argument is the token that the reply carries; the final check of this test
        // finds it in the token service.
        m_fake->replyEnvelope(listPath, 0, QJsonArray{post(9)}, {}, u"renewed"_s);
        ContentListQuery query;
        query.page = 3;
        query.status = {4, 5};
        query.sortField = u"num_likes"_s;
        query.sortType = u"asc"_s;
        // Holds spaces at both ends and a quote in the middle; what is sent is "ab", so the spaces
        // and the quote are both dropped.
        query.keywords = u" a'b "_s;
        const auto rows = QCoro::waitFor(GetContentServe().getDisplayList(query));
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        const QUrlQuery sent(m_fake->requests().last().url);
        QCOMPARE(sent.queryItemValue(u"keywords"_s), u"ab"_s);
        // A list becomes one repeated key per element, status=4 and status=5, and not a joined
        // value. queryItemValue would return only the first, hence allQueryItemValues.
        QCOMPARE(sent.allQueryItemValues(u"status"_s), (QStringList{u"4"_s, u"5"_s}));
        // This test sets neither the content type nor the user, target type, own-post flag or page
        // size checked below; the user comes from the signed-in id and the rest are fixed or
        // default values.
        QCOMPARE(sent.allQueryItemValues(u"content_type"_s), QStringList{u"2"_s});
        QCOMPARE(sent.queryItemValue(u"my_uid"_s), u"42"_s);
        QCOMPARE(sent.queryItemValue(u"target_type"_s), u"1"_s);
        QCOMPARE(sent.queryItemValue(u"only_my_post"_s), u"1"_s);
        QCOMPARE(sent.queryItemValue(u"page"_s), u"3"_s);
        QCOMPARE(sent.queryItemValue(u"pageSize"_s), u"30"_s);
        QCOMPARE(sent.queryItemValue(u"sort_field"_s), u"num_likes"_s);
        QCOMPARE(sent.queryItemValue(u"sort_type"_s), u"asc"_s);
        QCOMPARE(QCoro::waitFor(TokenService::getData()), u"renewed"_s);
    }

    // The paged lists: rows only from code 0 with a non-empty array; an empty array ends paging;
    // everything else is a failure and renews nothing.
    void pagedListRules_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<int>("rows"); // -1: failure
        QTest::newRow("two topics") << 0 << QJsonValue(QJsonArray{topic(1), topic(2)}) << 2;
        // Zero rows is a success with an empty list and has to stay distinct from -1, where no
        // list is returned at all.
        QTest::newRow("empty page") << 0 << QJsonValue(QJsonArray{}) << 0;
        QTest::newRow("refused") << 1 << QJsonValue(QJsonArray{topic(1)}) << -1;
        // A single incomplete row makes the whole page fail; it is not skipped.
        QTest::newRow("topic without views")
            << 0 << QJsonValue(QJsonArray{QJsonObject{{u"id"_s, 1}, {u"topic"_s, u"a"_s}}}) << -1;
        QTest::newRow("data not a list") << 0 << QJsonValue(QJsonValue::Null) << -1;
    }
    void pagedListRules() {
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        QFETCH(int, rows);
        // The new token is in the reply of every row, so whether it gets stored depends on the
        // code and the data alone.
        m_fake->replyEnvelope(topicPath, code, data, u"失败"_s, u"renewed"_s);
        const auto topics = QCoro::waitFor(ContentSuggestionServe().getContentTopicList(1, 10, u"风'光"_s));
        QCOMPARE(QUrlQuery(m_fake->requests().last().url).queryItemValue(u"keywords"_s), u"风光"_s);
        // From 0 upwards a list must be returned, for -1 none. The size is compared only when
        // there is a list.
        QCOMPARE(topics.has_value(), rows >= 0);
        if (topics)
            QCOMPARE(topics->size(), rows);
        // An empty page keeps "session" although its code is 0: rows have to arrive before the
        // token is renewed.
        QCOMPARE(QCoro::waitFor(TokenService::getData()), rows > 0 ? u"renewed"_s : u"session"_s);
        // Holds for the failing rows too: a suggestion list that cannot be loaded does not disturb
        // the user with a toast.
        QVERIFY(m_errors.isEmpty());
    }

    void userSuggestionsAskForTheSignedInUser() {
        // Scripted replies are served in order, the last one repeating.
        m_fake->replyEnvelope(userPath, 0, QJsonArray{user(7)});
        // Queued behind the good reply, so the first call succeeds and the second one at the end
        // of the test meets the refused connection.
        m_fake->fail(userPath, TransportFailure::Refused);
        const auto users = QCoro::waitFor(ContentSuggestionServe().getSearchUserList(2, 10, u"b"_s));
        QVERIFY(users);
        QCOMPARE(users->first().name, u"阿远"_s);
        // Read before the second call, which would become the last request and has page 1 instead
        // of 2.
        const QUrlQuery sent(m_fake->requests().last().url);
        QCOMPARE(sent.queryItemValue(u"my_uid"_s), u"42"_s);
        QCOMPARE(sent.queryItemValue(u"page"_s), u"2"_s);
        QCOMPARE(sent.queryItemValue(u"keywords"_s), u"b"_s);
        QVERIFY(!QCoro::waitFor(ContentSuggestionServe().getSearchUserList(1, 10, u"b"_s)));
    }

    void postForEditingLoadsOrFails() {
        QJsonObject broken = postForEditing();
        // One required member is removed, which is enough for the second load to return nothing.
        // The replies are used up in the order in which they are scripted.
        broken.remove(u"role_code"_s);
        m_fake->replyEnvelope(forPostPath, 0, postForEditing());
        m_fake->replyEnvelope(forPostPath, 0, broken);
        const auto loaded = QCoro::waitFor(GetContentServe().getContentInfoForPost(9));
        QVERIFY(loaded);
        QCOMPARE(loaded->photoLocationId, 17);
        QCOMPARE(QUrlQuery(m_fake->requests().last().url).queryItemValue(u"content_id"_s), u"9"_s);
        QVERIFY(!QCoro::waitFor(GetContentServe().getContentInfoForPost(9)));
        QVERIFY(m_errors.isEmpty());
    }

    void savingAPostSendsEveryFieldAndAnswersTheId() {
        // The reply's data is the bare number 238, not an object; it is the id that the call
        // returns.
        m_fake->replyEnvelope(savePath, 0, 238);
        ContentInfoToSave info;
        info.content = u"正文"_s;
        info.coverUrl = u"https://b/c.jpg"_s;
        info.groupImgPrice = 100;
        info.keywords = u"标题,正文"_s;
        info.photoLocationId = 238;
        info.postLocationId = 238;
        info.singleImgPrice = 10;
        info.status = 0;
        info.title = u"标题"_s;
        info.userId = 42;
        QCOMPARE(QCoro::waitFor(UpdateContentServe::updateContentInfo(m_events, info)), 238);
        const QJsonObject body = bodyOf(m_fake->requests().last());
        // Three of these are not set above: content_id 0, type 2 and role_code 1 come from the
        // code. The bodies are compared as whole objects, so a field added to the request has to
        // be added here too.
        const QJsonObject expected{{u"content_id"_s, 0},
                                   {u"type"_s, 2},
                                   {u"title"_s, u"标题"_s},
                                   {u"content"_s, u"正文"_s},
                                   {u"user_id"_s, 42},
                                   {u"cover_url"_s, u"https://b/c.jpg"_s},
                                   {u"photo_location_id"_s, 238},
                                   {u"post_location_id"_s, 238},
                                   {u"status"_s, 0},
                                   {u"single_img_price"_s, 10},
                                   {u"group_img_price"_s, 100},
                                   {u"role_code"_s, 1},
                                   {u"keywords"_s, u"标题,正文"_s}};
        QCOMPARE(body, expected);
        QVERIFY(m_errors.isEmpty());
    }

    // A failed save answers 0 and tells the user why.
    void failedSaveAnswersZeroWithAToast_data() {
        // The toast column shows where the text comes from: the service's own message for a
        // refusal, a general text for a reply without a usable id, and another one when no reply
        // arrives.
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("transportFails");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << 7 << QJsonValue() << false << u"标题含有敏感词"_s;
        // The code is 0 and the reply still carries the refusal text, but the toast must be the
        // one for a malformed reply: the service's message counts only when it refuses.
        QTest::newRow("no id") << 0 << QJsonValue() << false << BackendOutcome::malformedReplyMessage();
        QTest::newRow("id not a number")
            << 0 << QJsonValue(u"x"_s) << false << BackendOutcome::malformedReplyMessage();
        QTest::newRow("no reply") << 0 << QJsonValue() << true << BackendOutcome::networkFailureMessage();
    }
    void failedSaveAnswersZeroWithAToast() {
        QFETCH(int, code);
        QFETCH(QJsonValue, data);
        QFETCH(bool, transportFails);
        QFETCH(QString, toast);
        if (transportFails)
            m_fake->fail(savePath, TransportFailure::ConnectTimeout);
        else
            m_fake->replyEnvelope(savePath, code, data, u"标题含有敏感词"_s);
        // An empty post will do, since the outcome here depends on the reply alone. 0 is the value
        // for failure, so callers must not take it for an id.
        QCOMPARE(QCoro::waitFor(UpdateContentServe::updateContentInfo(m_events, {})), 0);
        QCOMPARE(m_errors, QStringList{toast});
    }

    void picturesAreSavedInOrderForThePost() {
        // Two replies for two calls with the same pictures: the first is accepted, the second is
        // refused with code 3 and a message.
        m_fake->replyEnvelope(imagesPath, 0, true);
        m_fake->replyEnvelope(imagesPath, 3, false, u"图片保存失败"_s);
        const QList<ContentImageUrlData> pictures{{u"o1"_s, u"c1"_s, 10}, {u"o2"_s, u"c2"_s, 20}};
        QVERIFY(QCoro::waitFor(UpdateContentServe::saveContentImgInfo(238, m_events, 15, pictures)));
        const QJsonObject body = bodyOf(m_fake->requests().last());
        // The user is not an argument of the call; 42 is the signed-in id set at the start.
        QCOMPARE(body.value(u"user_id"_s).toInteger(), 42);
        const QJsonArray sent = body.value(u"img_data"_s).toArray();
        QCOMPARE(sent.size(), 2);
        // The first element is compared in full with one built from the same post id 238 and price
        // 15. For the second, its link and its post id are enough to show that the order is kept
        // and the id repeated.
        QCOMPARE(sent.at(0).toObject(), ContentImgToSend::from(pictures.at(0), 238, 15).toJson());
        QCOMPARE(sent.at(1).toObject().value(u"originalImageUrl"_s).toString(), u"o2"_s);
        QCOMPARE(sent.at(1).toObject().value(u"entranceContentId"_s).toInteger(), 238);

        QVERIFY(!QCoro::waitFor(UpdateContentServe::saveContentImgInfo(238, m_events, 15, pictures)));
        // Exactly one text after two calls, so the successful save raised no toast.
        QCOMPARE(m_errors, QStringList{u"图片保存失败"_s});
    }

    void creatingATopic() {
        m_fake->replyEnvelope(topicSavePath, 0, true);
        m_fake->replyEnvelope(topicSavePath, 2, false, u"话题已存在"_s);
        QVERIFY(QCoro::waitFor(UpdateContentServe::createTopic(m_events, u"风光"_s)));
        // The body holds the topic and nothing else; unlike the picture request it carries no user
        // id.
        QCOMPARE(bodyOf(m_fake->requests().last()), (QJsonObject{{u"topic"_s, u"风光"_s}}));
        QVERIFY(!QCoro::waitFor(UpdateContentServe::createTopic(m_events, u"风光"_s)));
        // The service's own reason reaches the user, and the first, successful call adds nothing
        // to the list.
        QCOMPARE(m_errors, QStringList{u"话题已存在"_s});
    }

    void uploadingNothingEndsAtOnce() {
        QList<std::pair<double, bool>> progress;
        // The empty list is the last argument. No reply is scripted, as there is nothing to
        // upload.
        const auto pictures = QCoro::waitFor(UpdateContentServe::uploadContentImageAfterSelect(
            [&progress](double fraction, bool running) {
                // Collects each report as a pair, so both the number of calls and their order can
                // be checked.
                progress.append({fraction, running});
            },
            {}));
        QVERIFY(pictures.isEmpty());
        // A single report of 1.0 with running false: the caller hears of the end without having
        // been told of a start, and must be able to cope with that.
        QCOMPARE(progress, (QList<std::pair<double, bool>>{{1.0, false}}));
    }
};

TW_TEST_GUILESS_MAIN(ContentServicesTest)
#include "tst_contentServices.moc"
