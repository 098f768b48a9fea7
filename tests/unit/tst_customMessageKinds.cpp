/*
 * Checks how a custom chat message, a data text plus an extension text, is decoded into a bubble
 * kind, and which texts are derived from it. Call records get the closest look: helpers build them
 * as nested JSON, CallingMessage parses them, and CallTexts turns the result into a type, an
 * action text, a duration or a group tip. The tables feed these functions one record per row, and
 * the expected values fix the precedence between kinds. The last test covers link lines and which
 * addresses may be opened.
 */
#include "provider/chat/customMessageKinds.h"

#include "testEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Registers the enums with Qt's meta type system, which QTest needs to store them in a table
// column and fetch them again.
Q_DECLARE_METATYPE(CustomBubbleKind)
Q_DECLARE_METATYPE(CallProtocolType)

namespace {

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which a row lists
// them.
QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A call record as the other apps send it: the call itself is a JSON text inside "data".
QString callRecord(int actionType, const QJsonObject &command, const QJsonObject &call = {},
                   const QJsonObject &outer = {}) {
    // There are two levels called "data": the record's is a text, and inside that text the command
    // is an object. With cmd hangup and call_end 75 the record's data reads
    // {"call_end":75,"data":{"cmd":"hangup"}}. The command is set after the copy, so it replaces a
    // "data" key given in call.
    QJsonObject inner = call;
    inner[u"data"_s] = command;
    QJsonObject record{{u"actionType"_s, actionType},
                       {u"inviter"_s, u"txim1"_s},
                       {u"inviteeList"_s, QJsonArray{u"txim2"_s, u"txim3"_s}},
                       {u"data"_s, compact(inner)}};
    // Applied last, so a key in outer replaces a default such as inviter, and a new one such as
    // inviteID lands beside actionType, not in the inner text.
    for (auto it = outer.begin(); it != outer.end(); ++it)
        record[it.key()] = it.value();
    return compact(record);
}

// QVERIFY returns without a value and cannot be used in a function that returns one. A row that is
// no call record therefore ends the whole program through qFatal.
CallingMessage callOf(const QString &data) {
    const std::optional<CallingMessage> call = CallingMessage::fromJson(data);
    if (!call)
        qFatal("not a call record: %s", qPrintable(data));
    return *call;
}

} // namespace

class CustomMessageKindsTest : public QObject {
    Q_OBJECT
private slots:
    void decodesInTheirOrder_data();
    void decodesInTheirOrder();
    void callMeaning_data();
    void callMeaning();
    void showTime_data();
    void showTime();
    void groupTip_data();
    void groupTip();
    void linkLineAndOpenableAddresses();
};

void CustomMessageKindsTest::decodesInTheirOrder_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<CustomBubbleKind>("kind");
    QTest::addColumn<QString>("summary");

    // 75 seconds are 1 * 60 + 15, hence 01:15 in the summaries below. The duration takes the place
    // of the action text there.
    const QString hangup75 =
        callRecord(1, {{u"cmd"_s, u"hangup"_s}}, {{u"call_type"_s, 1}, {u"call_end"_s, 75}});
    QTest::newRow("plain text without extension")
        << u"hello"_s << QString() << false << CustomBubbleKind::fallback << u"[自定义]"_s;
    QTest::newRow("empty data, extension not JSON")
        << QString() << u"{broken"_s << false << CustomBubbleKind::fallback << u"[自定义]"_s;
    // Valid JSON is not enough; the data has to be an object to become one of the structured
    // kinds.
    QTest::newRow("JSON array is no kind")
        << u"[1,2]"_s << QString() << false << CustomBubbleKind::fallback << u"[自定义]"_s;
    // This marker is a bare word, not JSON, and is recognised by its exact text.
    QTest::newRow("group created") << u"group_create"_s << QString() << true << CustomBubbleKind::groupCreate
                                   << u"群聊创建成功！"_s;
    QTest::newRow("voice call ended, one-to-one")
        << hangup75 << QString() << false << CustomBubbleKind::call << u"[语音通话]：通话时间：01:15"_s;
    // Only inGroup differs from the row before: it changes the kind but not the summary.
    QTest::newRow("the same call in a group")
        << hangup75 << QString() << true << CustomBubbleKind::groupCall << u"[语音通话]：通话时间：01:15"_s;
    // A duration of 300 would read 05:00, but for a cancelled call the action text is shown.
    QTest::newRow("cancelled video call ignores call_end")
        << callRecord(2, {{u"cmd"_s, u"videoCall"_s}}, {{u"call_type"_s, 2}, {u"call_end"_s, 300}})
        << QString() << false << CustomBubbleKind::call << u"[视频通话]：取消通话"_s;
    QTest::newRow("call without a call_type is video")
        << callRecord(5, {}) << QString() << false << CustomBubbleKind::call << u"[视频通话]：超时未接听"_s;
    // The outer object looks like a call, but its inner text cannot be parsed. It is then treated
    // as an ordinary object and ends up as a link.
    QTest::newRow("call whose inner text is not JSON is a link")
        << compact({{u"actionType"_s, 1}, {u"inviteeList"_s, QJsonArray{}}, {u"data"_s, u"nope"_s}})
        << QString() << false << CustomBubbleKind::link << u"[自定义]"_s;
    // Here the inner text is fine and the missing inviteeList alone stops the record from being a
    // call.
    QTest::newRow("call without inviteeList is a link")
        << compact({{u"actionType"_s, 1}, {u"data"_s, compact({{u"data"_s, QJsonObject{}}})}}) << QString()
        << false << CustomBubbleKind::link << u"[自定义]"_s;
    QTest::newRow("poll before everything")
        << compact({{u"businessID"_s, u"group_poll"_s}, {u"title"_s, u"t"_s}}) << QString() << true
        << CustomBubbleKind::poll << u"[自定义]"_s;
    // The presence of the key decides, not its value: 0 still selects customer service.
    QTest::newRow("customer service")
        << compact({{u"customerServicePlugin"_s, 0}, {u"src"_s, u"typing"_s}}) << QString() << false
        << CustomBubbleKind::customerService << u"[自定义]"_s;
    QTest::newRow("goods card") << compact({{u"title"_s, u"写真"_s},
                                            {u"cover_url"_s, u"https://x/c.jpg"_s},
                                            {u"price_with_unit"_s, u"99元"_s},
                                            {u"goods_id"_s, 7}})
                                << QString() << false << CustomBubbleKind::goodsShare << u"[自定义]"_s;
    // goods_id must be a number. As the text "7" it fails the goods check, and without a
    // content_id or hole_id the object falls through to link.
    QTest::newRow("goods id as text is no goods, and no content either: a link")
        << compact({{u"title"_s, u"写真"_s},
                    {u"cover_url"_s, u"c"_s},
                    {u"price_with_unit"_s, u"99元"_s},
                    {u"goods_id"_s, u"7"_s}})
        << QString() << false << CustomBubbleKind::link << u"[自定义]"_s;
    // The same title and cover as in the other cards; content_id here and hole_id in the next row
    // tell the kinds apart.
    QTest::newRow("content card") << compact({{u"title"_s, u"作品"_s},
                                              {u"cover_url"_s, u"c"_s},
                                              {u"content_id"_s, 12}})
                                  << QString() << false << CustomBubbleKind::contentShare << u"[自定义]"_s;
    QTest::newRow("hole card") << compact(
                                      {{u"title"_s, u"树洞"_s}, {u"cover_url"_s, u"c"_s}, {u"hole_id"_s, 3}})
                               << QString() << false << CustomBubbleKind::holeShare << u"[自定义]"_s;
    // The link fields may be missing, so even an empty object is accepted as a link.
    QTest::newRow("object with no known key is a link")
        << u"{}"_s << QString() << false << CustomBubbleKind::link << u"[自定义]"_s;
    // A missing field is allowed, but one of the wrong type is not: the number in text rejects the
    // link and leaves the fallback.
    QTest::newRow("link with a mistyped text is a fallback")
        << compact({{u"link"_s, u"https://x"_s}, {u"text"_s, 5}}) << QString() << false
        << CustomBubbleKind::fallback << u"[自定义]"_s;
    // The data is no JSON here, so the web link is read from the extension.
    QTest::newRow("web link from the extension")
        << u"see extension"_s
        << compact({{u"title"_s, u"标题"_s},
                    {u"hyperlinks_text"_s, QJsonObject{{u"key"_s, u"打开"_s}, {u"value"_s, u"x.cn"_s}}}})
        << false << CustomBubbleKind::webLink << u"[自定义]"_s;
    QTest::newRow("object data wins over the web link extension")
        << compact({{u"text"_s, u"t"_s}}) << compact({{u"title"_s, u"标题"_s}}) << false
        << CustomBubbleKind::link << u"[自定义]"_s;
}

// Decodes one row and compares the kind, then the summary by two routes. The overload taking the
// raw element is not told whether it is in a group, so its text must not depend on that.
void CustomMessageKindsTest::decodesInTheirOrder() {
    QFETCH(QString, data);
    QFETCH(QString, extension);
    QFETCH(bool, inGroup);
    QFETCH(CustomBubbleKind, kind);
    QFETCH(QString, summary);

    const CustomElement element{data, extension};
    const CustomMessageContent content = CustomMessageKinds::decode(element, inGroup);
    QCOMPARE(content.kind, kind);
    QCOMPARE(CustomMessageKinds::summary(content), summary);
    QCOMPARE(CustomMessageKinds::summary(element), summary);
    // The kind has been compared above and a mismatch has already left the test, so the payload
    // type requested in each case fits the expected kind.
    switch (kind) {
    case CustomBubbleKind::call:
    case CustomBubbleKind::groupCall:
        QVERIFY(content.as<CallingMessage>());
        break;
    case CustomBubbleKind::goodsShare:
        QCOMPARE(content.as<GoodsShareMessage>()->goodsId, 7);
        QCOMPARE(CustomMessageKinds::shareLinkText(kind), u"查看商品详情>>"_s);
        break;
    case CustomBubbleKind::contentShare:
        QCOMPARE(content.as<ContentShareMessage>()->contentId, 12);
        QCOMPARE(CustomMessageKinds::shareLinkText(kind), u"查看分享详情>>"_s);
        break;
    case CustomBubbleKind::webLink:
        QCOMPARE(content.as<WebLinkMessage>()->hyperlinksText->value, u"x.cn"_s);
        break;
    // These kinds are shown as plain text, and that text is the same as the summary.
    case CustomBubbleKind::groupCreate:
    case CustomBubbleKind::fallback:
        QCOMPARE(CustomMessageKinds::plainText(content), summary);
        break;
    default:
        break;
    }
}

void CustomMessageKindsTest::callMeaning_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<CallProtocolType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("showInGroup");
    QTest::addColumn<bool>("groupEnd");

    // The flag counts only as the text "1"; excludeNotText below carries a boolean instead.
    const QJsonObject exclude{{u"excludeFromHistoryMessage"_s, u"1"_s}};
    QJsonObject hangupExcluded = exclude;
    hangupExcluded[u"cmd"_s] = u"hangup"_s;
    // initialCallId is what separates a midway record from an invite with the same cmd.
    QJsonObject audioMidway{{u"cmd"_s, u"audioCall"_s}, {u"initialCallId"_s, u"c1"_s}};
    QJsonObject excludeNotText{{u"cmd"_s, u"hangup"_s}, {u"excludeFromHistoryMessage"_s, true}};

    QTest::newRow("invite") << callRecord(1, {{u"cmd"_s, u"audioCall"_s}}) << CallProtocolType::send
                            << u"发起通话"_s << true << false;
    QTest::newRow("midway") << callRecord(1, audioMidway) << CallProtocolType::midway << QString() << false
                            << false;
    // inviteID belongs to the outer record. Without it, as in the next row, the type is still end,
    // but the record no longer counts as an existing group call end.
    QTest::newRow("end with invite id")
        << callRecord(1, {{u"cmd"_s, u"hangup"_s}}, {}, {{u"inviteID"_s, u"i1"_s}}) << CallProtocolType::end
        << u"通话结束"_s << false << true;
    QTest::newRow("end without invite id") << callRecord(1, {{u"cmd"_s, u"hangup"_s}})
                                           << CallProtocolType::end << u"通话结束"_s << false << false;
    // The exclude flag turns an end into a hangup, which has no text and is no group end even
    // though inviteID is present.
    QTest::newRow("hangup excluded from history")
        << callRecord(1, hangupExcluded, {}, {{u"inviteID"_s, u"i1"_s}}) << CallProtocolType::hangup
        << QString() << false << false;
    QTest::newRow("exclude flag of another type counts as absent")
        << callRecord(1, excludeNotText) << CallProtocolType::end << u"通话结束"_s << false << false;
    // For action 1 the cmd decides the type, so without one it is unknown. Such a record has no
    // text but still counts as shown in a group.
    QTest::newRow("invite without cmd")
        << callRecord(1, {}) << CallProtocolType::unknown << QString() << true << false;
    // From here on the command is empty, because these types follow from actionType alone.
    QTest::newRow("cancel") << callRecord(2, {}) << CallProtocolType::cancel << u"取消通话"_s << true
                            << false;
    QTest::newRow("accept") << callRecord(3, {}) << CallProtocolType::accept << u"接受通话"_s << true
                            << false;
    QTest::newRow("reject") << callRecord(4, {}) << CallProtocolType::reject << u"拒绝通话"_s << true
                            << false;
    QTest::newRow("timeout") << callRecord(5, {}) << CallProtocolType::timeout << u"超时未接听"_s << true
                             << false;
    QTest::newRow("other action") << callRecord(9, {}) << CallProtocolType::unknown << QString() << true
                                  << false;
}

void CustomMessageKindsTest::callMeaning() {
    QFETCH(QString, data);
    QFETCH(CallProtocolType, type);
    QFETCH(QString, text);
    QFETCH(bool, showInGroup);
    QFETCH(bool, groupEnd);

    const CallingMessage call = callOf(data);
    QCOMPARE(CallTexts::protocolType(call), type);
    QCOMPARE(CallTexts::actionText(call), text);
    QCOMPARE(CallTexts::isShowInGroup(call), showInGroup);
    QCOMPARE(CallTexts::isGroupCallEndExist(call), groupEnd);
}

void CustomMessageKindsTest::showTime_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("75 s") << 75 << u"01:15"_s;
    QTest::newRow("one second") << 1 << u"00:01"_s;
    // Minutes are not carried over into hours: 6000 / 60 gives 100 minutes. Both parts are padded
    // to at least two digits.
    QTest::newRow("an hour and more") << 6000 << u"100:00"_s;
    QTest::newRow("59 s") << 59 << u"00:59"_s;
}

void CustomMessageKindsTest::showTime() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(CallTexts::showTime(seconds), text);
}

void CustomMessageKindsTest::groupTip_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("isSelf");
    QTest::addColumn<bool>("namesKnown");
    // When drawn is false, groupTip returns no value at all, which is not the same as an empty
    // text; the tip column is then not compared.
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QString>("tip");

    // Carries a duration on purpose: the tip for an end is still the end text, not 01:15.
    const QString endWithId =
        callRecord(1, {{u"cmd"_s, u"hangup"_s}}, {{u"call_end"_s, 75}}, {{u"inviteID"_s, u"i"_s}});
    const QString midway = callRecord(1, {{u"cmd"_s, u"audioCall"_s}, {u"initialCallId"_s, u"c"_s}});
    QTest::newRow("others' end tip") << endWithId << false << true << true << u"通话结束"_s;
    // The same record as above, sent by the user: isSelf alone suppresses the tip.
    QTest::newRow("own end draws nothing") << endWithId << true << true << false << QString();
    QTest::newRow("midway draws nothing") << midway << false << true << false << QString();
    QTest::newRow("invite names the inviter")
        << callRecord(1, {{u"cmd"_s, u"videoCall"_s}}) << false << true << true << u"摄影师 发起通话"_s;
    // An invite needs the inviter's name, so until the names are there the placeholder stands in.
    QTest::newRow("invite before the names arrive")
        << callRecord(1, {{u"cmd"_s, u"videoCall"_s}}) << false << false << true << u"[自定义]"_s;
    QTest::newRow("cancel is the action alone")
        << callRecord(2, {}) << false << false << true << u"取消通话"_s;
    // The invitees are txim2 and txim3, and only txim2 has a name. The missing one contributes an
    // empty text after the separator, so the tip is 买家, 、, nothing, then a space and the action.
    QTest::newRow("accept names the invitees, a missing profile empty")
        << callRecord(3, {}) << false << true << true << u"买家、 接受通话"_s;
    // isSelf is true here and the tip is still drawn, unlike for an end.
    QTest::newRow("timeout names the invitees")
        << callRecord(5, {}) << true << true << true << u"买家、 超时未接听"_s;
    // 61 seconds read 01:01. The duration replaces both names and action, so it needs no names.
    QTest::newRow("duration wins") << callRecord(3, {}, {{u"call_end"_s, 61}}) << false << false << true
                                   << u"通话时间：01:01"_s;
    QTest::newRow("unknown action") << callRecord(7, {}) << false << true << true << u"[自定义]"_s;
}

void CustomMessageKindsTest::groupTip() {
    QFETCH(QString, data);
    QFETCH(bool, isSelf);
    QFETCH(bool, namesKnown);
    QFETCH(bool, drawn);
    QFETCH(QString, tip);

    const QHash<QString, QString> names{{u"txim1"_s, u"摄影师"_s}, {u"txim2"_s, u"买家"_s}};
    // A null pointer means the names have not arrived, while a map without an entry means one
    // profile is missing. The two give different tips for the same record.
    const std::optional<QString> shown =
        CallTexts::groupTip(callOf(data), isSelf, namesKnown ? &names : nullptr);
    QCOMPARE(shown.has_value(), drawn);
    if (drawn)
        QCOMPARE(*shown, tip);
}

void CustomMessageKindsTest::linkLineAndOpenableAddresses() {
    // Only the address goes into the line; the label is fixed and the message's own text "t" is
    // not used.
    QCOMPARE(CustomMessageKinds::linkMarkdown({u"https://a.cn/x"_s, u"t"_s, {}}),
             u"[查看详情 >>](https://a.cn/x)"_s);
    QCOMPARE(CustomMessageKinds::linkMarkdown({}), u"[查看详情 >>]()"_s);
    // A closing parenthesis cannot end the Markdown target early.
    QCOMPARE(CustomMessageKinds::linkMarkdown({u"https://a.cn/x) [y](z"_s, {}, {}}),
             u"[查看详情 >>](https://a.cn/x%29%20[y]%28z)"_s);

    QCOMPARE(CustomMessageKinds::openableWebAddress(u"https://a.cn/p?q=1"_s), u"https://a.cn/p?q=1"_s);
    // Surrounding spaces are removed before the address is returned.
    QCOMPARE(CustomMessageKinds::openableWebAddress(u"  http://a.cn "_s), u"http://a.cn"_s);
    QCOMPARE(CustomMessageKinds::openableWebAddress(u"www.a.cn/x"_s), u"https://www.a.cn/x"_s);
    QCOMPARE(CustomMessageKinds::openableWebAddress(u"javascript:alert(1)"_s), std::nullopt);
    QCOMPARE(CustomMessageKinds::openableWebAddress(u"file:///etc/passwd"_s), std::nullopt);
    QCOMPARE(CustomMessageKinds::openableWebAddress(u"ftp://a.cn/x"_s), std::nullopt);
    QCOMPARE(CustomMessageKinds::openableWebAddress(QString()), std::nullopt);
}

TW_TEST_GUILESS_MAIN(CustomMessageKindsTest)
#include "tst_customMessageKinds.moc"
