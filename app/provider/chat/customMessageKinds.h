#pragma once

#include "models/txim/customMessages.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// What a custom element holds, as the message history draws it and the conversation list sums it
// up. One ordered list of decoders decides the kind; both the bubble and the summary read the
// result, so they never disagree about a payload.

enum class CustomBubbleKind {
    poll,            // "businessID" "group_poll": the vote card
    call,            // a one-to-one call record: icon and text
    groupCall,       // a call record in a group: a centred tip (or nothing)
    groupCreate,     // "群聊创建成功！"
    customerService, // a message of the customer-service peer
    goodsShare,      // cover card with "查看商品详情>>"
    contentShare,    // cover card with "查看分享详情>>"
    holeShare,       // cover card with "查看分享详情>>"
    link,            // text and the Markdown line "[查看详情 >>](link)"
    webLink,         // title, caption in link colour, description
    fallback,        // "[自定义]"
};

// The custom element's texts.
struct CustomElement {
    QString data;
    QString extension;
};

struct CustomMessageContent {
    CustomBubbleKind kind = CustomBubbleKind::fallback;
    std::variant<std::monostate, CallingMessage, CustomerServiceMessage, GoodsShareMessage,
                 ContentShareMessage, HoleShareMessage, LinkMessage, WebLinkMessage, PollMessage>
        payload;

    template <typename T> const T *as() const { return std::get_if<T>(&payload); }
};

namespace CustomMessageKinds {

inline constexpr auto fallbackText = u"[自定义]";

// The first decoder that reads `element`, in their fixed order: poll, call record (group or
// one-to-one by `inGroup`), group-created, customer service, goods, content, hole, link, web link;
// "[自定义]" when none does.
CustomMessageContent decode(const CustomElement &element, bool inGroup);

// The one-line summary of the conversation list ("[语音通话]：通话时间：01:15", "群聊创建成功！",
// otherwise "[自定义]").
QString summary(const CustomMessageContent &content);
QString summary(const CustomElement &element);

// The bubble's text for the kinds that are one plain text (group-created, fallback).
QString plainText(const CustomMessageContent &content);

// The Markdown line drawn below a link message's text: "[查看详情 >>](link)".
QString linkMarkdown(const LinkMessage &link);
// The card's link text of a share.
QString shareLinkText(CustomBubbleKind kind);

// An address from a message that the client may open in the browser: http and https only, a scheme
// added when there is none. Nothing for anything else (javascript:, file:, …).
std::optional<QString> openableWebAddress(const QString &address);

} // namespace CustomMessageKinds

// The meaning of a call record and its texts.
enum class CallProtocolType { send, cancel, accept, reject, busy, timeout, hangup, midway, end, unknown };

namespace CallTexts {

CallProtocolType protocolType(const CallingMessage &call);
// "发起通话", "取消通话", …; empty for the meanings without a text.
QString actionText(const CallingMessage &call);
// A call that was cancelled never has one, whatever "call_end" says.
bool hasDuration(const CallingMessage &call);
// "mm:ss" with at least two digits each (6000 s is "100:00").
QString showTime(int seconds);
// "通话时间：01:15".
QString durationText(const CallingMessage &call);
// The duration text when there is one, else the action text.
QString callText(const CallingMessage &call);
bool isShowInGroup(const CallingMessage &call);
bool isGroupCallEndExist(const CallingMessage &call);

// A member's shown name: friend remark, else nickname, else group name card, else user id.
struct MemberName {
    QString friendRemark;
    QString nickName;
    QString nameCard;
    QString userID;
    QString shown() const;
};
// The tip of a call record in a group. Nothing when the record draws nothing; "[自定义]" while
// `names` is not known yet (nullptr) and for an action without a tip.
std::optional<QString> groupTip(const CallingMessage &call, bool isSelf,
                                const QHash<QString, QString> *names);

} // namespace CallTexts
