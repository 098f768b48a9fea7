/*
 * Decodes a custom message element into a bubble kind with a typed record, and phrases that record
 * for bubbles and the conversation list. decode() parses the element's data once into a Payload
 * and offers it to the decoders in turn; the first that returns a value decides the kind. The text
 * functions then work on that result. Within CallTexts, protocolType() gives a call record its
 * meaning, and the action text and the group tip are built on it. Nothing here keeps state between
 * calls.
 */
#include "provider/chat/customMessageKinds.h"

#include "models/common/jsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The element's data as a JSON object, when it is one.
std::optional<QJsonObject> objectOf(const QString &text) {
    // An array or a bare value is valid JSON too but is turned away, because the records are read
    // from objects. Empty text is a parse error and also yields nothing.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Refers to the caller's element instead of copying it, so it must not outlive the decode() call
// that builds it. `data` is empty when the element's text is no JSON object.
struct Payload {
    const CustomElement &element;
    std::optional<QJsonObject> data;
    bool inGroup;
};

using Decoder = std::optional<CustomMessageContent> (*)(const Payload &);

// The record's own read function decides whether the payload fits. An empty result means "not
// mine" and lets decode() go on to the next decoder.
template <typename Record>
std::optional<CustomMessageContent> recordOf(const Payload &payload, CustomBubbleKind kind) {
    if (!payload.data)
        return std::nullopt;
    std::optional<Record> record = JsonReader::decode(*payload.data, &Record::read);
    if (!record)
        return std::nullopt;
    return CustomMessageContent{kind, std::move(*record)};
}

std::optional<CustomMessageContent> poll(const Payload &payload) {
    // A missing "businessID" reads as an empty string, so such objects fall through to the later
    // decoders.
    if (!payload.data || payload.data->value(u"businessID"_s).toString() != u"group_poll"_s)
        return std::nullopt;
    // A poll whose options do not read is still a poll, drawn with its title alone.
    std::optional<PollMessage> record = JsonReader::decode(*payload.data, &PollMessage::read);
    // The payload stays std::monostate here, so as<PollMessage>() gives nullptr although the kind
    // is poll. Users of a poll have to check for that.
    if (!record)
        return CustomMessageContent{CustomBubbleKind::poll, {}};
    return CustomMessageContent{CustomBubbleKind::poll, std::move(*record)};
}

std::optional<CustomMessageContent> call(const Payload &payload) {
    return recordOf<CallingMessage>(payload,
                                    payload.inGroup ? CustomBubbleKind::groupCall : CustomBubbleKind::call);
}

std::optional<CustomMessageContent> groupCreate(const Payload &payload) {
    // Compares the raw text, since the bare word is not JSON and leaves payload.data empty. The
    // poll and call decoders before it therefore pass on it.
    if (payload.element.data != u"group_create"_s)
        return std::nullopt;
    return CustomMessageContent{CustomBubbleKind::groupCreate, {}};
}

std::optional<CustomMessageContent> customerService(const Payload &payload) {
    return recordOf<CustomerServiceMessage>(payload, CustomBubbleKind::customerService);
}

std::optional<CustomMessageContent> goods(const Payload &payload) {
    return recordOf<GoodsShareMessage>(payload, CustomBubbleKind::goodsShare);
}

std::optional<CustomMessageContent> content(const Payload &payload) {
    return recordOf<ContentShareMessage>(payload, CustomBubbleKind::contentShare);
}

std::optional<CustomMessageContent> hole(const Payload &payload) {
    return recordOf<HoleShareMessage>(payload, CustomBubbleKind::holeShare);
}

std::optional<CustomMessageContent> link(const Payload &payload) {
    return recordOf<LinkMessage>(payload, CustomBubbleKind::link);
}

// Only reached when "data" is not an object (every object is a link).
std::optional<CustomMessageContent> webLink(const Payload &payload) {
    // The extension is parsed only here, as no other decoder looks at it.
    const std::optional<QJsonObject> extension = objectOf(payload.element.extension);
    if (!extension)
        return std::nullopt;
    std::optional<WebLinkMessage> record = JsonReader::decode(*extension, &WebLinkMessage::read);
    if (!record)
        return std::nullopt;
    return CustomMessageContent{CustomBubbleKind::webLink, std::move(*record)};
}

// The order is the rule: a goods payload would read as a link too, a call record as a link.
constexpr std::array<Decoder, 9> decoders{poll,    call, groupCreate, customerService, goods,
                                          content, hole, link,        webLink};

} // namespace

namespace CustomMessageKinds {

// An element no decoder accepts gets a default content: the fallback kind without a record.
CustomMessageContent decode(const CustomElement &element, bool inGroup) {
    const Payload payload{element, objectOf(element.data), inGroup};
    for (const Decoder decoder : decoders) {
        if (std::optional<CustomMessageContent> content = decoder(payload))
            return std::move(*content);
    }
    return {};
}

QString summary(const CustomMessageContent &content) {
    if (content.kind == CustomBubbleKind::groupCreate)
        return plainText(content);
    // Asks for the record type rather than the kind, so a one-to-one call and a group call are
    // summed up alike. Polls, shares and links have no summary of their own and end at the
    // fallback text.
    if (const CallingMessage *record = content.as<CallingMessage>()) {
        // Call type 1 is a voice call; any other value is worded as a video call.
        const QString prefix = record->callType == 1 ? u"[语音通话]："_s : u"[视频通话]："_s;
        return prefix + CallTexts::callText(*record);
    }
    return QString::fromUtf16(fallbackText);
}

QString summary(const CustomElement &element) {
    // The summary has no group form: a call reads the same in both.
    return summary(decode(element, false));
}

QString plainText(const CustomMessageContent &content) {
    if (content.kind == CustomBubbleKind::groupCreate)
        return u"群聊创建成功！"_s;
    return QString::fromUtf16(fallbackText);
}

QString linkMarkdown(const LinkMessage &link) {
    // The address stays one Markdown link target whatever it holds; the bubble opens the record's
    // own address, never what the Markdown made of it.
    QString target = link.link.value_or(QString());
    // A bracket or a space could end the Markdown target early. For example, "a(b) c" becomes
    // "a%28b%29%20c".
    target.replace(u'(', u"%28"_s).replace(u')', u"%29"_s).replace(u' ', u"%20"_s);
    return u"[查看详情 >>]("_s + target + u')';
}

QString shareLinkText(CustomBubbleKind kind) {
    return kind == CustomBubbleKind::goodsShare ? u"查看商品详情>>"_s : u"查看分享详情>>"_s;
}

std::optional<QString> openableWebAddress(const QString &address) {
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (url.scheme().isEmpty() || !trimmed.contains(u"://"_s))
        url = QUrl(u"https://"_s + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace CustomMessageKinds

namespace CallTexts {

// Action type 1 covers several events, so `cmd` and two more fields tell them apart; types 2 to 5
// stand for themselves. An absent type counts as 0 and gives unknown.
CallProtocolType protocolType(const CallingMessage &call) {
    switch (call.actionType.value_or(0)) {
    case 1: {
        const QString cmd = call.cmd.value_or(QString());
        // A hangup flagged as excluded from the history is a hangup; without the flag it is the
        // end of the call.
        if (cmd == u"hangup"_s)
            return call.excludeFromHistoryMessage ? CallProtocolType::hangup : CallProtocolType::end;
        // An initial call id marks a change during a running call, not a new one.
        if (cmd == u"videoCall"_s || cmd == u"audioCall"_s)
            return call.initialCallId ? CallProtocolType::midway : CallProtocolType::send;
        return CallProtocolType::unknown;
    }
    case 2:
        return CallProtocolType::cancel;
    case 3:
        return CallProtocolType::accept;
    case 4:
        return CallProtocolType::reject;
    case 5:
        return CallProtocolType::timeout;
    default:
        return CallProtocolType::unknown;
    }
}

// Hangup, midway, busy and unknown have no text and give an empty string.
QString actionText(const CallingMessage &call) {
    switch (protocolType(call)) {
    case CallProtocolType::send:
        return u"发起通话"_s;
    case CallProtocolType::cancel:
        return u"取消通话"_s;
    case CallProtocolType::accept:
        return u"接受通话"_s;
    case CallProtocolType::reject:
        return u"拒绝通话"_s;
    case CallProtocolType::timeout:
        return u"超时未接听"_s;
    case CallProtocolType::end:
        return u"通话结束"_s;
    default:
        return {};
    }
}

// An absent action type differs from 2 and so does not rule a duration out; an absent or zero
// `callEnd` does.
bool hasDuration(const CallingMessage &call) {
    return call.actionType != 2 && call.callEnd.value_or(0) >= 1;
}

QString showTime(int seconds) {
    // Negative input counts as 0. There is no hour part: 3725 s gives 62 minutes and 5 seconds,
    // "62:05".
    const int whole = std::max(0, seconds);
    return u"%1:%2"_s.arg(whole / 60, 2, 10, QChar(u'0')).arg(whole % 60, 2, 10, QChar(u'0'));
}

QString durationText(const CallingMessage &call) {
    return u"通话时间："_s + showTime(call.callEnd.value_or(0));
}

QString callText(const CallingMessage &call) {
    return hasDuration(call) ? durationText(call) : actionText(call);
}

// An unknown meaning counts as shown, so groupTip() still gets to choose a text for it.
bool isShowInGroup(const CallingMessage &call) {
    switch (protocolType(call)) {
    case CallProtocolType::hangup:
    case CallProtocolType::midway:
    case CallProtocolType::busy:
    case CallProtocolType::end:
        return false;
    default:
        return true;
    }
}

// The same conditions under which protocolType() gives `end`, plus an invite id.
bool isGroupCallEndExist(const CallingMessage &call) {
    return call.actionType == 1 && call.cmd == u"hangup"_s && !call.excludeFromHistoryMessage &&
           call.inviteID;
}

QString MemberName::shown() const {
    for (const QString *candidate : {&friendRemark, &nickName, &nameCard}) {
        if (!candidate->isEmpty())
            return *candidate;
    }
    // Returned even when it is empty, as there is nothing left to fall back to.
    return userID;
}

std::optional<QString> groupTip(const CallingMessage &call, bool isSelf,
                                const QHash<QString, QString> *names) {
    // Must come before the isShowInGroup() test, which rejects every `end` record. The user's own
    // end record falls through to that test and draws nothing.
    if (isGroupCallEndExist(call) && !isSelf)
        return u"通话结束"_s;
    if (!isShowInGroup(call))
        return std::nullopt;
    if (hasDuration(call))
        return durationText(call);
    const QString action = actionText(call);
    const int actionType = call.actionType.value_or(0);
    // A cancelled call needs no member name, so its tip is available before `names` is.
    if (actionType == 2)
        return action;
    if (!names || actionType < 1 || actionType > 5)
        return QString::fromUtf16(CustomMessageKinds::fallbackText);
    // For type 1 the inviter is the one who acts; for types 3 to 5 it is the invitees. Two
    // invitees A and B who accept give "A、B 接受通话".
    if (actionType == 1)
        return names->value(call.inviter.value_or(QString())) + u' ' + action;
    QStringList invitees;
    for (const QString &id : call.inviteeList)
        invitees.append(names->value(id));
    return invitees.join(u"、"_s) + u' ' + action;
}

} // namespace CallTexts
