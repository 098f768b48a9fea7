#include "chatDemo.h"

#include "chatGroups.h"
#include "chatMessages.h"
#include "chatStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject textElem(const QString &text) {
    return {{u"elemType"_s, 1}, {u"textElem"_s, QJsonObject{{u"text"_s, text}}}};
}

QJsonObject customElem(const QString &data, const QString &extension = {}) {
    return {{u"elemType"_s, 2},
            {u"customElem"_s,
             QJsonObject{{u"data"_s, data}, {u"desc"_s, QString()}, {u"extension"_s, extension}}}};
}

QString call(int actionType, int callType, const QString &cmd, int seconds) {
    const QJsonObject inner{
        {u"call_type"_s, callType}, {u"call_end"_s, seconds}, {u"data"_s, QJsonObject{{u"cmd"_s, cmd}}}};
    return compact({{u"actionType"_s, actionType},
                    {u"inviter"_s, u"txim20001"_s},
                    {u"inviteeList"_s, QJsonArray{u"txim10001"_s}},
                    {u"inviteID"_s, u"demo-call"_s},
                    {u"data"_s, compact(inner)}});
}

} // namespace

namespace ChatDemo {

void seedHistory(ChatStore &store, const QString &seller, const QString &buyer) {
    ChatMessages &messages = store.messages();
    const QJsonObject toSeller{{u"receiver"_s, seller}};
    const QJsonObject toBuyer{{u"receiver"_s, buyer}};
    const QString question = messages.send(buyer, toSeller, textElem(u"您好，想问一下婚纱照的套餐"_s), {}, {})
                                 .value(u"msgID"_s)
                                 .toString();
    messages.send(seller, toBuyer, textElem(u"您好！套餐详情见下方链接 https://example.com/packages"_s), {},
                  {});
    messages.react(seller, question, u"👍"_s, true);
    const QString slip =
        messages.send(buyer, toSeller, textElem(u"发错了"_s), {}, {}).value(u"msgID"_s).toString();
    messages.revoke(buyer, slip);
    const QList<QJsonObject> kinds{
        customElem(compact({{u"title"_s, u"森系婚纱写真 · 全天拍摄"_s},
                            {u"cover_url"_s, QString()},
                            {u"price_with_unit"_s, u"3999元"_s},
                            {u"goods_id"_s, 301}})),
        customElem(compact(
            {{u"title"_s, u"去年秋天的外景作品"_s}, {u"cover_url"_s, QString()}, {u"content_id"_s, 88}})),
        customElem(
            compact({{u"title"_s, u"摄影师的树洞"_s}, {u"cover_url"_s, QString()}, {u"hole_id"_s, 5}})),
        customElem(compact({{u"text"_s, u"拍摄须知"_s}, {u"link"_s, u"https://example.com/notice"_s}})),
        customElem(u"web"_s,
                   compact({{u"title"_s, u"样片合集"_s},
                            {u"description"_s, u"点开看看成片风格"_s},
                            {u"hyperlinks_text"_s,
                             QJsonObject{{u"key"_s, u"打开"_s}, {u"value"_s, u"example.com/samples"_s}}}})),
        customElem(call(1, 1, u"hangup"_s, 75)),
        customElem(call(2, 2, u"videoCall"_s, 0)),
        customElem(compact({{u"businessID"_s, u"group_poll"_s},
                            {u"title"_s, u"哪天拍摄？"_s},
                            {u"options"_s, QJsonArray{u"周六"_s, u"周日"_s}}})),
        customElem(u"一段别的应用发来的内容"_s),
    };
    for (const QJsonObject &kind : kinds)
        messages.send(buyer, toSeller, kind, {}, {});

    // A studio group the seller owns, with two requests to join waiting.
    store.ensureProfile(u"txim20003"_s);
    store.ensureProfile(u"txim20004"_s);
    store.groups().createGroup(u"demo_studio"_s, u"青柠工作室"_s, seller, {buyer});
    messages.send(seller, {{u"groupID"_s, u"demo_studio"_s}}, customElem(u"group_create"_s), {}, {});
    store.groups().addGroupApplication(u"txim20003"_s, u"demo_studio"_s, u"想加入学习修图"_s);
    store.groups().addGroupApplication(u"txim20004"_s, u"demo_studio"_s, u"朋友推荐"_s);

    // The first order group: a long history to scroll back through.
    for (const auto &group : store.groups().joinedGroups(seller)) {
        const QString groupId = group.toObject().value(u"groupID"_s).toString();
        if (!ChatGroups::isOrderGroup(groupId))
            continue;
        messages.fill(groupId, seller, orderGroupHistory);
        messages.send(seller, {{u"groupID"_s, groupId}}, textElem(u"原片已上传，请查看"_s), {}, {});
        break;
    }
}

} // namespace ChatDemo
