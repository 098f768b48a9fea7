#include "models/txim/customMessages.h"

#include "models/common/jsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace {

// A member that must be an array of texts.
QStringList requiredTexts(JsonReader &reader, const QString &key) {
    const QJsonValue value = reader.value(key);
    if (!value.isArray()) {
        reader.fail(key, value.isUndefined() || value.isNull() ? u"缺少字段"_s : u"应为文本列表"_s);
        return {};
    }
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString()) {
            reader.fail(key, u"应为文本列表"_s);
            return {};
        }
        texts.append(item.toString());
    }
    return texts;
}

struct CallCommand {
    std::optional<QString> cmd;
    std::optional<QString> initialCallId;
    std::optional<QString> excludeFromHistoryMessage;
    static CallCommand read(JsonReader &reader) {
        CallCommand command;
        command.cmd = reader.optional<QString>(u"cmd"_s);
        command.initialCallId = reader.optional<QString>(u"initialCallId"_s);
        // Other apps put a flag of any type here; only a text counts.
        const QJsonValue exclude = reader.value(u"excludeFromHistoryMessage"_s);
        if (exclude.isString())
            command.excludeFromHistoryMessage = exclude.toString();
        return command;
    }
};

} // namespace

CallingMessage CallingMessage::read(JsonReader &reader) {
    CallingMessage message;
    message.actionType = reader.optional<int>(u"actionType"_s);
    message.timeout = reader.optional<int>(u"timeout"_s);
    message.inviter = reader.optional<QString>(u"inviter"_s);
    message.inviteeList = requiredTexts(reader, u"inviteeList"_s);
    message.inviteID = reader.optional<QString>(u"inviteID"_s);
    const QString inner = reader.required<QString>(u"data"_s);
    if (!reader.ok())
        return message;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(inner.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        reader.fail(u"data"_s, u"应为 JSON 对象文本"_s);
        return message;
    }
    const std::optional<CallingMessage> call = JsonReader::decode(document.object(), [&](JsonReader &call) {
        CallingMessage body = message;
        body.callType = call.optional<int>(u"call_type"_s);
        body.roomId = call.optional<int>(u"room_id"_s);
        body.callEnd = call.optional<int>(u"call_end"_s);
        body.isGroup = call.optional<bool>(u"is_group"_s);
        const CallCommand command = call.record(u"data"_s, &CallCommand::read);
        body.cmd = command.cmd;
        body.initialCallId = command.initialCallId;
        body.excludeFromHistoryMessage = command.excludeFromHistoryMessage;
        return body;
    });
    if (!call) {
        reader.fail(u"data"_s, u"通话内容不完整"_s);
        return message;
    }
    return *call;
}

std::optional<CallingMessage> CallingMessage::fromJson(const QString &text) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return JsonReader::decode(document.object(), &CallingMessage::read);
}

GoodsShareMessage GoodsShareMessage::read(JsonReader &reader) {
    GoodsShareMessage message;
    message.title = reader.required<QString>(u"title"_s);
    message.coverUrl = reader.required<QString>(u"cover_url"_s);
    message.priceWithUnit = reader.required<QString>(u"price_with_unit"_s);
    message.goodsId = reader.required<int>(u"goods_id"_s);
    return message;
}

ContentShareMessage ContentShareMessage::read(JsonReader &reader) {
    ContentShareMessage message;
    message.title = reader.required<QString>(u"title"_s);
    message.coverUrl = reader.required<QString>(u"cover_url"_s);
    message.contentId = reader.required<int>(u"content_id"_s);
    return message;
}

HoleShareMessage HoleShareMessage::read(JsonReader &reader) {
    HoleShareMessage message;
    message.title = reader.required<QString>(u"title"_s);
    message.coverUrl = reader.required<QString>(u"cover_url"_s);
    message.holeId = reader.required<int>(u"hole_id"_s);
    return message;
}

LinkMessage LinkMessage::read(JsonReader &reader) {
    LinkMessage message;
    message.link = reader.optional<QString>(u"link"_s);
    message.text = reader.optional<QString>(u"text"_s);
    message.businessID = reader.optional<QString>(u"businessID"_s);
    return message;
}

WebLinkMessage::HyperlinksText WebLinkMessage::HyperlinksText::read(JsonReader &reader) {
    HyperlinksText link;
    link.key = reader.optional<QString>(u"key"_s).value_or(QString());
    link.value = reader.optional<QString>(u"value"_s).value_or(QString());
    return link;
}

WebLinkMessage WebLinkMessage::read(JsonReader &reader) {
    WebLinkMessage message;
    message.title = reader.optional<QString>(u"title"_s);
    message.description = reader.optional<QString>(u"description"_s);
    message.hyperlinksText = reader.optionalRecord(u"hyperlinks_text"_s, &HyperlinksText::read);
    return message;
}

CustomerServiceMessage CustomerServiceMessage::read(JsonReader &reader) {
    CustomerServiceMessage message;
    message.customerServicePlugin = reader.required<int>(u"customerServicePlugin"_s);
    message.src = reader.required<QString>(u"src"_s);
    message.content = reader.optional<QString>(u"content"_s);
    message.invisible = reader.optional<bool>(u"invisible"_s);
    return message;
}

PollMessage::Option PollMessage::Option::read(JsonReader &reader) {
    Option option;
    option.index = reader.optional<int>(u"index"_s).value_or(0);
    option.text = reader.optional<QString>(u"text"_s).value_or(QString());
    const QJsonValue voters = reader.value(u"voters"_s);
    if (!voters.isUndefined() && !voters.isNull())
        option.voters = requiredTexts(reader, u"voters"_s);
    return option;
}

PollMessage PollMessage::read(JsonReader &reader) {
    PollMessage poll;
    poll.title = reader.optional<QString>(u"title"_s);
    const QJsonValue options = reader.value(u"options"_s);
    if (!options.isUndefined() && !options.isNull())
        poll.options = reader.list(u"options"_s, &Option::read);
    return poll;
}
