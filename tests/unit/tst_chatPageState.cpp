/*
 * Drives one chat page against a fake backend, and checks the helpers that split locations and map
 * sticker names to picture files. The page tests follow one path: prepare the fake's answers, open
 * a conversation, let the event loop run until the queries are done, then compare the state's
 * getters with what the fake recorded. Answers must be in place before open, because opening
 * starts the queries. The helper tests need no backend and compare plain inputs with outputs; the
 * last one also reads the real pictures from the source assets.
 */
#include "provider/chat/chatPageState.h"
#include "provider/chat/chatResources.h"
#include "provider/chat/messageHistory.h"

#include "fakeChatBackend.h"
#include "testEnvironment.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The conversation id is the group id behind "group_", so "g1" becomes "group_g1". Both ids are
// set because drafts and lookups go by the long form while group queries use the short one.
im::ImConversation group(const QString &groupID) {
    im::ImConversation conversation;
    conversation.conversationID = u"group_"_s + groupID;
    conversation.type = im::ImConversationType::group;
    conversation.groupID = groupID;
    return conversation;
}

im::ImConversation peer(const QString &userID) {
    im::ImConversation conversation;
    conversation.conversationID = u"c2c_"_s + userID;
    conversation.type = im::ImConversationType::c2c;
    conversation.userID = userID;
    return conversation;
}

// Only the two fields that vary between rows are set: the goods type decides about the button, the
// buyer id about the role.
SimpleOrderInfoData order(int goodsType, qint64 buyer) {
    SimpleOrderInfoData data;
    data.goodsTypeId = goodsType;
    data.buyerId = buyer;
    return data;
}

// Waits about 25 ms in total. Tests call it after each action that starts a query, and before the
// fake goes out of scope while a query may still be running.
void settle() {
    // The fake answers after a millisecond; a few turns of the loop let every query finish.
    for (int turn = 0; turn < 5; ++turn)
        QTest::qWait(5);
}

} // namespace

class ChatPageStateTest : public QObject {
    Q_OBJECT
private slots:
    void orderGroupsLoadTheirOrder_data();
    void orderGroupsLoadTheirOrder();
    void titleComesFromTheService();
    void joinRequestBannerCountsThisGroupsUntreatedOnes();
    void handlingJoinRequests_data();
    void handlingJoinRequests();
    void aJoinRequestIsAnsweredOnce();
    void leavingStoresTheDraftAndRefreshesUnread();
    void locationText_data();
    void locationText();
    void markerPageEncodesEachValue();
    void faceFolders_data();
    void faceFolders();
    void faceAssetsStayInTheirFolders_data();
    void faceAssetsStayInTheirFolders();
    void everyKitStickerHasItsPicture();
};

// Each row gives the conversation, the order the fake will answer with, and the expected effects.
// An order is asked for only in a group whose id is "@MLRD#" followed by an integer, so
// "@MLRD#123" requests 123 while "@MLRD#abc" requests nothing and stays silent.
void ChatPageStateTest::orderGroupsLoadTheirOrder_data() {
    QTest::addColumn<bool>("isGroup");
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<SimpleOrderInfoData>>("answer");
    QTest::addColumn<QList<qint64>>("requested");
    QTest::addColumn<bool>("button");
    QTest::addColumn<bool>("toast");
    QTest::addColumn<bool>("buyer");

    QTest::newRow("goods type 1, seller") << true << u"@MLRD#123"_s << std::optional(order(1, 20002))
                                          << QList<qint64>{123} << true << false << false;
    QTest::newRow("goods type 1, buyer") << true << u"@MLRD#123"_s << std::optional(order(1, 10001))
                                         << QList<qint64>{123} << true << false << true;
    QTest::newRow("goods type 2") << true << u"@MLRD#123"_s << std::optional(order(2, 20002))
                                  << QList<qint64>{123} << false << false << false;
    QTest::newRow("order id not an integer")
        << true << u"@MLRD#abc"_s << std::optional(order(1, 1)) << QList<qint64>{} << false << false << false;
    // The id is valid, so 7 is requested; the missing answer then shows up as a toast and leaves
    // the button hidden.
    QTest::newRow("no answer") << true << u"@MLRD#7"_s << std::optional<SimpleOrderInfoData>()
                               << QList<qint64>{7} << false << true << false;
    QTest::newRow("an ordinary group")
        << true << u"friends"_s << std::optional(order(1, 1)) << QList<qint64>{} << false << false << false;
    // Same id as the first rows, but as a one-to-one chat: the conversation type is what keeps the
    // request from being made.
    QTest::newRow("one-to-one never asks") << false << u"@MLRD#123"_s << std::optional(order(1, 1))
                                           << QList<qint64>{} << false << false << false;
}

void ChatPageStateTest::orderGroupsLoadTheirOrder() {
    QFETCH(bool, isGroup);
    QFETCH(QString, id);
    QFETCH(std::optional<SimpleOrderInfoData>, answer);
    QFETCH(QList<qint64>, requested);
    QFETCH(bool, button);
    QFETCH(bool, toast);
    QFETCH(bool, buyer);

    FakeChatBackend backend;
    // Set before open, which starts the order query. An empty optional makes the fake give no
    // order.
    backend.order = answer;
    ChatPageState state(backend, false);
    state.open(isGroup ? group(id) : peer(id));
    settle();
    // The requests are compared as a whole list, so a second query for the same order would fail
    // the test too.
    QCOMPARE(backend.orderRequests, requested);
    QCOMPARE(state.showsOrderButton(), button);
    QCOMPARE(state.isBuyer(), buyer);
    QCOMPARE(backend.errorToasts, toast ? QStringList{u"网络连接不畅，请稍后再试"_s} : QStringList{});
    // Called in every row, also where the button is hidden: without a usable order it must open
    // nothing. The 123 expected below fits because the rows that show the button all use that id;
    // a new row with another id would need its own expected value.
    state.openOrder();
    if (button)
        QCOMPARE(backend.workspaces, (QList<std::pair<bool, qint64>>{{buyer, 123}}));
    else
        QVERIFY(backend.workspaces.isEmpty());
}

void ChatPageStateTest::titleComesFromTheService() {
    FakeChatBackend backend;
    ChatPageState state(backend, false);
    // lookedUp is still unset here, so the query for this conversation finds nothing.
    state.open(peer(u"txim2"_s));
    settle();
    QCOMPARE(state.conversationTitle(), QString()); // the query failed: the title stays
    im::ImConversation named = peer(u"txim3"_s);
    named.showName = u"小林"_s;
    backend.lookedUp = named;
    state.open(peer(u"txim3"_s));
    settle();
    QCOMPARE(state.conversationTitle(), u"小林"_s);
    // The short id is reported, without the "c2c_" that the conversation id carries.
    QCOMPARE(state.convID(), u"txim3"_s);
}

void ChatPageStateTest::joinRequestBannerCountsThisGroupsUntreatedOnes() {
    FakeChatBackend backend;
    // Four requests, of which two count: a and b are for g1 and open, c differs from them by the 1
    // in its last field, and d belongs to g2.
    backend.applications = {{u"g1"_s, u"a"_s, {}, {}, {}, 0, 0},
                            {u"g1"_s, u"b"_s, {}, {}, {}, 0, 0},
                            {u"g1"_s, u"c"_s, {}, {}, {}, 0, 1},
                            {u"g2"_s, u"d"_s, {}, {}, {}, 0, 0}};
    ChatPageState state(backend, false);
    state.open(group(u"g1"_s));
    settle();
    QCOMPARE(state.pendingJoinRequests(), 2);
    QCOMPARE(state.joinRequestBanner(), u"2 条入群请求"_s);
    backend.applications.removeFirst();
    // The list in the fake has already changed; the signal announces it for this group, and settle
    // gives the new query time to finish before the banner is read.
    emit backend.groupApplicationsChanged(u"g1"_s);
    settle();
    QCOMPARE(state.joinRequestBanner(), u"1 条入群请求"_s);
    backend.applications.clear();
    emit backend.groupApplicationsChanged(u"g1"_s);
    settle();
    // With nothing left to handle the banner text is empty, not "0 条入群请求".
    QCOMPARE(state.joinRequestBanner(), QString());
}

// A refusal of 0 means that the service carries out the answer. The column "left" names the users
// whose requests to g1 are still pending afterwards, in their original order.
void ChatPageStateTest::handlingJoinRequests_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QStringList>("toasts");

    QTest::newRow("accepted") << true << 0 << QStringList{u"b"_s} << u"1 条入群请求"_s << QStringList{};
    QTest::newRow("refused") << false << 0 << QStringList{u"b"_s} << u"1 条入群请求"_s << QStringList{};
    // When the service refuses, both requests stay and the banner still says 2. The toast joins
    // the failed action with the reason behind it.
    QTest::newRow("the service says no") << true << 10007 << QStringList{u"a"_s, u"b"_s} << u"2 条入群请求"_s
                                         << QStringList{u"同意入群申请失败：无权处理该申请"_s};
}

void ChatPageStateTest::handlingJoinRequests() {
    QFETCH(bool, accept);
    QFETCH(int, refusal);
    QFETCH(QStringList, left);
    QFETCH(QString, banner);
    QFETCH(QStringList, toasts);

    FakeChatBackend backend;
    // User a has asked to join both g1 and g2, so an answer that went by the user alone would also
    // change the wrong group's request.
    backend.applications = {{u"g1"_s, u"a"_s, u"王可欣"_s, {}, u"想加入"_s, 0, 0},
                            {u"g1"_s, u"b"_s, {}, {}, {}, 0, 0},
                            {u"g2"_s, u"a"_s, {}, {}, {}, 0, 0}};
    backend.refuseHandling = refusal;
    ChatPageState state(backend, false);
    state.open(group(u"g1"_s));
    settle();
    QCOMPARE(state.joinRequests().first().fromUserNickName, u"王可欣"_s);
    // The result tells whether the service took the answer, so it is true just in the rows with
    // refusal 0.
    QCOMPARE(QCoro::waitFor(state.handleJoinRequest(u"a"_s, accept)), refusal == 0);
    settle();
    // The fake records the attempt even when it refuses, so this holds in all rows and shows that
    // exactly one answer was sent.
    QCOMPARE(backend.handled, (QList<std::pair<QString, bool>>{{u"a"_s, accept}}));
    QStringList pending;
    for (const im::ImGroupApplication &request : state.joinRequests())
        pending << request.fromUser;
    QCOMPARE(pending, left);
    QCOMPARE(state.joinRequestBanner(), banner);
    QCOMPARE(backend.errorToasts, toasts);
    // The other group's request of the same user is untouched.
    QCOMPARE(backend.applications.last().handleStatus, 0);
    // Skipped after a refusal, since the fake would go on refusing. Otherwise b was the last
    // pending request for g1, and answering it empties the banner.
    if (refusal == 0) {
        QVERIFY(QCoro::waitFor(state.handleJoinRequest(u"b"_s, true)));
        QCOMPARE(state.joinRequestBanner(), QString());
    }
}

void ChatPageStateTest::aJoinRequestIsAnsweredOnce() {
    FakeChatBackend backend;
    backend.applications = {{u"g1"_s, u"a"_s, {}, {}, {}, 0, 0}};
    ChatPageState state(backend, false);
    state.open(group(u"g1"_s));
    settle();
    // A second click while the first answer is on its way, and one for a user without a request.
    auto first = state.handleJoinRequest(u"a"_s, true);
    // The first answer is held in a variable and not yet awaited, so it is still under way here.
    // Waiting for it earlier would turn this into a test of an already handled request.
    QVERIFY(!QCoro::waitFor(state.handleJoinRequest(u"a"_s, false)));
    QVERIFY(!QCoro::waitFor(state.handleJoinRequest(u"nobody"_s, true)));
    QVERIFY(QCoro::waitFor(first));
    // One entry with true: neither the opposite answer for a nor the one for an unknown user
    // reached the backend.
    QCOMPARE(backend.handled, (QList<std::pair<QString, bool>>{{u"a"_s, true}}));
    QCOMPARE(state.pendingJoinRequests(), 0);
}

void ChatPageStateTest::leavingStoresTheDraftAndRefreshesUnread() {
    FakeChatBackend backend;
    ChatPageState state(backend, false);
    // The spy has to exist before open, because the draft is announced during that call; the count
    // is checked right after it without letting the loop run.
    QSignalSpy restored(&state, &ChatPageState::draftRestored);
    im::ImConversation withDraft = peer(u"txim2"_s);
    withDraft.draftText = u"未发完的话"_s;
    state.open(withDraft);
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored.first().first().toString(), u"未发完的话"_s);
    QCoro::waitFor(state.leave(u"改过的话"_s));
    // The draft is stored under the full conversation id, not under the user id.
    QCOMPARE(backend.drafts, (QList<std::pair<QString, QString>>{{u"c2c_txim2"_s, u"改过的话"_s}}));
    QCOMPARE(backend.unreadRefreshes, 1);
    // Leaving again with the same text writes nothing; an emptied field removes the draft.
    QCoro::waitFor(state.leave(u"改过的话"_s));
    QCOMPARE(backend.drafts.size(), 1);
    QCoro::waitFor(state.leave(QString()));
    QCOMPARE(backend.drafts.last(), (std::pair<QString, QString>{u"c2c_txim2"_s, QString()}));
    // The unread count is refreshed on each of the three leaves, including the one that wrote no
    // draft.
    QCOMPARE(backend.unreadRefreshes, 3);
    settle(); // the history's first page, still on its way, finishes before the fake goes
}

// The text is split at "/////". A missing separator and the literal word "null" both give no
// address, whereas nothing after the separator gives an address that is present but empty. The
// optional column keeps these two cases apart.
void ChatPageStateTest::locationText_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("address");
    QTest::newRow("name and address")
        << u"西湖/////杭州市西湖区"_s << u"西湖"_s << std::optional(u"杭州市西湖区"_s);
    QTest::newRow("address null") << u"西湖/////null"_s << u"西湖"_s << std::optional<QString>();
    QTest::newRow("no separator") << u"西湖 断桥"_s << u"西湖 断桥"_s << std::optional<QString>();
    QTest::newRow("empty address") << u"西湖/////"_s << u"西湖"_s << std::optional(QString());
}

void ChatPageStateTest::locationText() {
    QFETCH(QString, description);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, address);
    const ChatResources::LocationText text = ChatResources::splitLocation(description);
    QCOMPARE(text.name, name);
    QCOMPARE(text.address, address);
}

void ChatPageStateTest::markerPageEncodesEachValue() {
    // The title holds "&", "=" and "#" on purpose. Left raw in a URL, "&" would start a new item
    // and "#" would cut off the rest as a fragment.
    const QUrl page =
        ChatResources::markerPage(30.25, 120.1, ChatResources::splitLocation(u"A&B=C #1/////null"_s));
    QCOMPARE(page.scheme(), u"https"_s);
    QCOMPARE(page.path(), u"/uri/v1/marker"_s);
    const QUrlQuery query(page);
    // Numbers are written with six decimals and joined by a comma, in the order of the arguments.
    // FullyDecoded undoes the percent encoding, so values compare with the plain text.
    QCOMPARE(query.queryItemValue(u"location"_s, QUrl::FullyDecoded), u"30.250000,120.100000"_s);
    QCOMPARE(query.queryItemValue(u"title"_s, QUrl::FullyDecoded), u"A&B=C #1"_s);
    QCOMPARE(query.queryItemValue(u"content"_s, QUrl::FullyDecoded), QString());
    QCOMPARE(query.queryItemValue(u"output"_s), u"html"_s);
    // Catches a title that was split up: a raw "&" in "A&B=C #1" would add an item and make the
    // count five.
    QCOMPARE(query.queryItems().size(), 4);
}

void ChatPageStateTest::faceFolders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("gcs") << u"gcs01"_s << u"assets/custom_face_resource/4352/gcs01@2x.png"_s;
    // The name contains both "yz" and "ys" and belongs to 4351, so "ys" has to be looked at before
    // "yz", which alone leads to 4350.
    QTest::newRow("yz and ys") << u"yz_ys3"_s << u"assets/custom_face_resource/4351/yz_ys3@2x.png"_s;
    QTest::newRow("yz") << u"yz02"_s << u"assets/custom_face_resource/4350/yz02@2x.png"_s;
    // Without a known prefix the name gets the "@2x.png" ending but no folder; a full path, as in
    // the row after it, comes back unchanged with no second ending.
    QTest::newRow("none of them") << u"smile"_s << u"smile@2x.png"_s;
    QTest::newRow("already a path") << u"assets/custom_face_resource/4352/gcs09@2x.png"_s
                                    << u"assets/custom_face_resource/4352/gcs09@2x.png"_s;
}

void ChatPageStateTest::faceFolders() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(ChatResources::facePath(name), path);
}

// Unlike the paths above, an asset is given relative to the assets folder, so the leading
// "assets/" is gone. An empty expected value means that the name has no asset.
void ChatPageStateTest::faceAssetsStayInTheirFolders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("asset");
    QTest::newRow("gcs01") << u"gcs01"_s << u"custom_face_resource/4352/gcs01@2x.png"_s;
    QTest::newRow("ys") << u"ys03"_s << u"custom_face_resource/4351/ys03@2x.png"_s;
    QTest::newRow("a path already") << u"assets/custom_face_resource/4351/ys01@2x.png"_s
                                    << u"custom_face_resource/4351/ys01@2x.png"_s;
    QTest::newRow("no folder") << u"smile"_s << QString();
    // A name comes from the sender: nothing may step out of the face folders.
    QTest::newRow("up and out") << u"gcs/../../../../etc/passwd"_s << QString();
    QTest::newRow("a path up and out") << u"assets/custom_face_resource/../../secret.png"_s << QString();
    // In C++ source "\\" is a single backslash. This row and the next use separators and drive
    // marks that matter on Windows, behind a "gcs" that would otherwise select folder 4352.
    QTest::newRow("backslashes") << u"gcs\\..\\..\\x"_s << QString();
    QTest::newRow("a drive") << u"gcs:C:/x"_s << QString();
    QTest::newRow("an empty part") << u"gcs//x"_s << QString();
}

void ChatPageStateTest::faceAssetsStayInTheirFolders() {
    QFETCH(QString, name);
    QFETCH(QString, asset);
    // A missing asset and an empty string look the same after value_or; the rows need no finer
    // distinction.
    QCOMPARE(ChatResources::faceAsset(name).value_or(QString()), asset);
}

void ChatPageStateTest::everyKitStickerHasItsPicture() {
    // One custom package is passed in and three come out: the two built-in ones come first, and
    // the custom one is appended behind them with the first custom index and its links unchanged.
    const QList<chatkit::StickerPackage> packages =
        ChatResources::stickerPackages({{u"自定义"_s, {u"https://cdn.example/s1.png"_s}}});
    QCOMPARE(packages.size(), 3);
    QCOMPARE(packages.at(0).index, 4351);
    QCOMPARE(packages.at(1).index, 4352);
    QCOMPARE(packages.at(2).index, ChatResources::firstCustomStickerIndex);
    QCOMPARE(packages.at(2).stickers, QStringList{u"https://cdn.example/s1.png"_s});
    const QDir assets(TestEnvironment::sourceAssetsDirectory());
    // Only the built-in packages are walked, as the custom one holds web links that are not files
    // in the assets folder.
    for (const chatkit::StickerPackage &package : packages.mid(0, 2)) {
        QVERIFY(!package.stickers.isEmpty());
        for (const QString &sticker : package.stickers) {
            const std::optional<QString> asset = ChatResources::faceAsset(sticker);
            // The folder in the path must carry the number of the package that lists the sticker.
            // QVERIFY2 leaves the test on failure, so the optional is read below only when it
            // holds a path.
            QVERIFY2(asset && asset->contains(QString::number(package.index)), qPrintable(sticker));
            // QImage is null both for a missing file and for one it cannot decode, so this covers
            // either case.
            QVERIFY2(!QImage(assets.filePath(*asset)).isNull(), qPrintable(*asset));
        }
    }
}

TW_TEST_GUILESS_MAIN(ChatPageStateTest)
#include "tst_chatPageState.moc"
