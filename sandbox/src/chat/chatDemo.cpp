/*
 * Fills the store with demo conversations by sending messages through the same store methods other
 * callers use. seed runs the steps in order: profiles, friends, the one-to-one chat, the groups,
 * customer service, and last the marking as read. The text and custom helpers wrap their payload
 * into an element and end in sendElem, which numbers the messages with m_sent. The message ids
 * therefore depend on the order of the calls, and a send added in the middle shifts the ids of
 * those after it.
 */
#include "chatDemo.h"

#include "chatStore.h"
#include "modules/demoUsers.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The chat ids are a fixed prefix followed by the numeric user id; the members of the groups and
// the call records below rely on these same strings.
const QString seller = u"txim"_s + QString::number(DemoUsers::sellerId);
const QString buyer = u"txim"_s + QString::number(DemoUsers::buyerId);
const QString customerService = u"customerservice"_s;

// Custom payloads travel as text, so objects are turned into compact JSON before they are put into
// a string field.
QString compactText(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A call record as the calling apps send it: the invitation outside, the call inside "data".
QJsonObject callRecord(int actionType, const QString &inviter, const QStringList &invitees, int callType,
                       const QJsonObject &command, std::optional<int> callEnd = std::nullopt,
                       const QString &inviteId = {}) {
    // The call details become a string inside the record, and custom serialises the record once
    // more. A reader has to parse the message data first and then its "data" field.
    QJsonObject inner{{u"call_type"_s, callType}, {u"room_id"_s, 8801}, {u"data"_s, command}};
    // call_end is left out when no value is given, which differs from a call that ended after 0
    // seconds.
    if (callEnd)
        inner[u"call_end"_s] = *callEnd;
    QJsonObject record{{u"actionType"_s, actionType},
                       {u"timeout"_s, 30},
                       {u"inviter"_s, inviter},
                       {u"inviteeList"_s, QJsonArray::fromStringList(invitees)},
                       {u"data"_s, compactText(inner)}};
    // The one-to-one calls below pass no id and so carry no inviteID key; the group call passes
    // one to tie its records together.
    if (!inviteId.isEmpty())
        record[u"inviteID"_s] = inviteId;
    return record;
}

// A landscape the demo sends as a picture: sky, hills and a lake.
QByteArray landscape() {
    // RGB32 has no transparency, so copies that ChatFiles has to scale down are encoded as JPEG
    // and not PNG.
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient ends at y = 600; below that the last colour continues, mostly under the hills
    // and the lake.
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(0x7f, 0xb8, 0xe8));
    sky.setColorAt(1, QColor(0xf3, 0xd9, 0xb1));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4a, 0x7c, 0x59));
    painter.drawEllipse(QRectF(-200, 480, 1100, 500));
    painter.setBrush(QColor(0x36, 0x63, 0x47));
    painter.drawEllipse(QRectF(700, 520, 1200, 460));
    // Painted after the hills, so the water covers their lower parts: both ellipses reach down to
    // y = 980 and the lake starts at 760.
    painter.fillRect(QRect(0, 760, 1600, 240), QColor(0x5b, 0x8f, 0xb9));
    // Painting has to end before the image is saved below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 88);
    return bytes;
}

} // namespace

QString ChatDemo::sendElem(const QString &from, const QString &to, const QString &groupId,
                           const QJsonObject &elem) {
    // A non-empty groupId decides the target, and `to` is then ignored; callers pass an empty `to`
    // for groups.
    const QJsonObject target =
        groupId.isEmpty() ? QJsonObject{{u"receiver"_s, to}} : QJsonObject{{u"groupID"_s, groupId}};
    // Fixed ids: a second run could never store a message twice.
    const QString clientMsgId = u"demo-%1"_s.arg(++m_sent, 4, 10, QChar(u'0'));
    // The id is padded to four digits, from demo-0001 on. The returned msgID lets callers revoke a
    // message or react to it later.
    return m_store.messages().send(from, target, elem, clientMsgId, {}).value(u"msgID"_s).toString();
}

QString ChatDemo::text(const QString &from, const QString &to, const QString &groupId, const QString &text) {
    return sendElem(from, to, groupId, {{u"elemType"_s, 1}, {u"textElem"_s, QJsonObject{{u"text"_s, text}}}});
}

QString ChatDemo::customText(const QString &from, const QString &to, const QString &groupId,
                             const QString &data, const QString &extension) {
    // The data is passed on as plain text, so it need not be JSON; the older payload and the web
    // link below depend on that.
    return sendElem(from, to, groupId,
                    {{u"elemType"_s, 2},
                     {u"customElem"_s,
                      QJsonObject{{u"data"_s, data}, {u"desc"_s, QString()}, {u"extension"_s, extension}}}});
}

QString ChatDemo::custom(const QString &from, const QString &to, const QString &groupId,
                         const QJsonObject &data) {
    // Takes the payload as an object and leaves the extension empty.
    return customText(from, to, groupId, compactText(data));
}

void ChatDemo::seed() {
    // The two main accounts get their profiles before any step sends messages for them.
    for (const QString &user : {seller, buyer})
        m_store.ensureProfile(user);
    seedFriends();
    seedOneToOne();
    seedGroups();
    seedCustomerService();
    // The demo accounts start with everything read.
    ChatConversations &conversations = m_store.conversations();
    // Runs last, since a message seeded afterwards would stay unread. conversationList returns at
    // most 100 entries, so this single page is enough while an account has no more conversations
    // than that.
    for (const QString &user : {seller, buyer}) {
        const QJsonArray list =
            conversations.conversationList(user, 0, 100).value(u"conversationList"_s).toArray();
        for (const QJsonValue &conversation : list)
            conversations.markRead(user, conversation.toObject().value(u"conversationID"_s).toString());
    }
}

void ChatDemo::seedFriends() {
    // Names filed under different letters of the contact list, one under "#".
    struct Friend {
        // The remark is the seller's own name for the friend; it is empty where none is set.
        QString id, nickName, remark;
        int avatar;
    };
    const Friend friends[] = {
        {u"zhang_xiaoman"_s, u"张小满"_s, {}, 2},
        {u"lens_lab"_s, u"Lens Lab 器材租赁"_s, {}, 3},
        {u"studio_9"_s, u"9号摄影棚"_s, {}, 4},
        {u"amy_w"_s, u"Amy Wang"_s, u"Amy（老客户）"_s, 5},
    };
    // The profile is created before its name and picture are set. The avatar number picks the
    // file, so 2 gives static/avatars/default-2.png under the base address.
    for (const Friend &person : friends) {
        m_store.ensureProfile(person.id);
        m_store.setSelfInfo(person.id, person.nickName,
                            url(u"static/avatars/default-%1.png"_s.arg(person.avatar)));
        m_store.friends().addFriendship(seller, person.id, person.remark);
    }
}

void ChatDemo::seedOneToOne() {
    // The empty group id that makes sendElem address the receiver.
    const QString none;
    text(buyer, seller, none, u"你好，想确认一下周六的拍摄安排"_s);
    // The id is kept because both users react to this message at the end.
    const QString answer =
        text(seller, buyer, none, u"好的，周六上午 9 点在西湖文化广场集合，记得带两套衣服～"_s);
    // Call records: invited, a voice call of 75 s, cancelled, rejected, not answered.
    custom(seller, buyer, none, callRecord(1, seller, {buyer}, 1, {{u"cmd"_s, u"audioCall"_s}}));
    // Sent by the buyer as the inviter with a hangup command; the 75 is the call length in
    // seconds.
    custom(buyer, seller, none, callRecord(1, buyer, {seller}, 1, {{u"cmd"_s, u"hangup"_s}}, 75));
    custom(seller, buyer, none, callRecord(2, seller, {buyer}, 2, {{u"cmd"_s, u"videoCall"_s}}, 30));
    // The buyer rejects, so the buyer sends the record, but the inviter in it is still the seller
    // who started the call.
    custom(buyer, seller, none, callRecord(4, seller, {buyer}, 2, {{u"cmd"_s, u"videoCall"_s}}));
    custom(seller, buyer, none, callRecord(5, seller, {buyer}, 1, {{u"cmd"_s, u"audioCall"_s}}));
    // Shares of goods, content and a hole.
    custom(seller, buyer, none,
           {{u"title"_s, u"西湖外景写真·单人精修套餐"_s},
            {u"cover_url"_s, url(u"static/orders/covers/1001.jpg"_s)},
            {u"price_with_unit"_s, u"¥599/套"_s},
            {u"goods_id"_s, 3101}});
    custom(seller, buyer, none,
           {{u"title"_s, u"春日西湖样片合集"_s},
            {u"cover_url"_s, url(u"static/orders/pictures/7001.jpg"_s)},
            {u"content_id"_s, 7001}});
    custom(buyer, seller, none,
           {{u"title"_s, u"杭州约拍树洞：第一次拍写真要注意什么？"_s},
            {u"cover_url"_s, url(u"static/orders/covers/1002.jpg"_s)},
            {u"hole_id"_s, 55}});
    // A link whose text is Markdown, and a web link carried in the extension.
    custom(seller, buyer, none,
           {{u"businessID"_s, u"text_link"_s},
            {u"text"_s, u"**拍摄须知**：请提前 15 分钟到达，*妆面*可以提前一天确认。"_s},
            {u"link"_s, u"https://www.example.com/shooting-guide"_s}});
    // The data holds just the marker web_link; the title, description and link are JSON text in
    // the extension, so a reader has to look at both fields.
    customText(
        seller, buyer, none, u"web_link"_s,
        compactText({{u"title"_s, u"周六天气预报"_s},
                     {u"description"_s, u"晴，12–20℃，适合外景拍摄"_s},
                     {u"hyperlinks_text"_s,
                      QJsonObject{{u"key"_s, u"点击查看"_s}, {u"value"_s, u"www.example.com/weather"_s}}}}));
    // A payload of an older app version that no decoder reads.
    customText(buyer, seller, none, u"这是一条旧版本应用发送的消息"_s);
    // A picture, a file and a place.
    const QJsonObject picture = m_store.files().storeImage(seller, u"西湖样片.jpg"_s, landscape());
    // The message names the picture by file id alone. The picture was stored with the seller as
    // owner, which has to match the sender: ChatFiles::imageElem refuses an image of somebody
    // else.
    sendElem(seller, buyer, none,
             {{u"elemType"_s, 3}, {u"imageElem"_s, QJsonObject{{u"fileID"_s, picture.value(u"fileID"_s)}}}});
    // Stored from UTF-8 bytes under the seller, who also sends it, as ChatFiles::fileElem asks for
    // the same match.
    const QJsonObject file = m_store.files().storeFile(
        seller, u"拍摄须知.txt"_s,
        u"拍摄须知\n1. 提前 15 分钟到达集合地点。\n2. 准备两套服装。\n3. 拍摄当天保持充足睡眠。\n"_s
            .toUtf8());
    sendElem(seller, buyer, none,
             {{u"elemType"_s, 6}, {u"fileElem"_s, QJsonObject{{u"fileID"_s, file.value(u"fileID"_s)}}}});
    // The name of the place and its address share the desc field, separated by five slashes.
    sendElem(
        seller, buyer, none,
        {{u"elemType"_s, 7},
         {u"locationElem"_s, QJsonObject{{u"desc"_s, u"西湖文化广场/////浙江省杭州市拱墅区中山北路 1 号"_s},
                                         {u"latitude"_s, 30.2773},
                                         {u"longitude"_s, 120.1659}}}});
    // A revoked message and reactions.
    m_store.messages().revoke(seller, text(seller, buyer, none, u"（发错了）"_s));
    const QString thanks = text(buyer, seller, none, u"收到，谢谢！周六见"_s);
    m_store.messages().react(seller, thanks, u"👍"_s, true);
    // The buyer and the seller put the same emoji on one message, which shows a reaction with two
    // users.
    m_store.messages().react(buyer, answer, u"❤️"_s, true);
    m_store.messages().react(seller, answer, u"❤️"_s, true);
}

void ChatDemo::seedGroups() {
    const QString group = richOrderGroup;
    // From here on `to` is empty and the group id is set, so sendElem addresses the group.
    customText(seller, {}, group, u"group_create"_s);
    // A group call: invited, accepted, a member joining midway (drawn as nothing), hung up after 5:20.
    const QString inviteId = u"demo-group-call"_s;
    // The four records of this call share inviteId, which marks them as one call.
    custom(seller, {}, group,
           callRecord(1, seller, {buyer}, 1, {{u"cmd"_s, u"audioCall"_s}}, std::nullopt, inviteId));
    custom(buyer, {}, group,
           callRecord(3, seller, {buyer}, 1, {{u"cmd"_s, u"audioCall"_s}}, std::nullopt, inviteId));
    // The buyer is the inviter here although the seller started the call; initialCallId points
    // back to the first invitation.
    custom(buyer, {}, group,
           callRecord(1, buyer, {seller}, 1, {{u"cmd"_s, u"audioCall"_s}, {u"initialCallId"_s, inviteId}},
                      std::nullopt, inviteId));
    // The length is in seconds: 5 × 60 + 20 = 320.
    custom(seller, {}, group, callRecord(1, seller, {buyer}, 1, {{u"cmd"_s, u"hangup"_s}}, 320, inviteId));
    // A poll with its voters per option.
    custom(seller, {}, group,
           {{u"businessID"_s, u"group_poll"_s},
            {u"title"_s, u"精修风格选哪种？"_s},
            {u"creator"_s, seller},
            {u"isMultiple"_s, false},
            {u"isAnonymous"_s, false},
            {u"options"_s,
             QJsonArray{
                 QJsonObject{
                     {u"index"_s, 1}, {u"text"_s, u"日系清新"_s}, {u"voters"_s, QJsonArray{buyer, seller}}},
                 QJsonObject{{u"index"_s, 2}, {u"text"_s, u"复古胶片"_s}, {u"voters"_s, QJsonArray{}}},
                 QJsonObject{{u"index"_s, 3}, {u"text"_s, u"韩式通透"_s}, {u"voters"_s, QJsonArray{}}}}}});
    text(buyer, {}, group, u"我投了日系清新，期待成片！"_s);

    // The long history of an order: one transaction of plain texts.
    m_store.messages().fill(longOrderGroup, seller, longHistoryCount);

    // A group of the seller's with two requests waiting, and a discussion group the lists hide.
    m_store.groups().createGroup(requestsGroup, u"林间影像·客片交流群"_s, seller, {buyer});
    // Sent after createGroup above, so the group and its members are there to receive it.
    text(seller, {}, requestsGroup, u"欢迎大家来交流客片～"_s);
    // These users only apply and are not added as members, which leaves two requests waiting for
    // an answer.
    for (const auto &[user, wording] : {std::pair{u"txim20003"_s, u"想加入交流群看看样片"_s},
                                        std::pair{u"txim20004"_s, u"朋友推荐来的，想了解拍摄"_s}})
        m_store.groups().addGroupApplication(user, requestsGroup, wording);
    m_store.groups().createGroup(u"im_discuss_demo"_s, u"临时讨论组"_s, seller, {buyer});
}

void ChatDemo::seedCustomerService() {
    // These messages go to the seller alone; the buyer gets no customer-service chat.
    text(customerService, seller, {}, u"您好，我是客服兼CEO，使用中有任何问题都可以直接问我。"_s);
    custom(customerService, seller, {},
           {{u"customerServicePlugin"_s, 0},
            {u"src"_s, u"welcome"_s},
            {u"content"_s, u"常见问题：如何把原图上传到订单？在订单工作台点击“上传”即可。"_s}});
    // Marked invisible in its payload, yet sent and numbered like the others, so it is the last
    // message this step adds to the chat.
    custom(customerService, seller, {},
           {{u"customerServicePlugin"_s, 0}, {u"src"_s, u"session"_s}, {u"invisible"_s, true}});
}
