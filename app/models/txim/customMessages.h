#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class JsonReader;

// The custom payloads the other apps of the marketplace and the chat service's own features put
// into a custom element. Each record reads one JSON object; a payload that does not read is simply
// not of that kind (see provider/chat/customMessageKinds.h for the order they are tried in).

// A call record. The outer object carries the invitation, its "data" member a JSON text with the
// call itself.
struct CallingMessage {
    std::optional<int> actionType; // 1 invite, 2 cancel, 3 accept, 4 reject, 5 timeout
    std::optional<int> timeout;
    std::optional<QString> inviter;
    QStringList inviteeList;
    std::optional<QString> inviteID;
    // From the inner object.
    std::optional<int> callType; // 1 voice call, otherwise video call
    std::optional<int> roomId;
    std::optional<int> callEnd; // the call's length in seconds
    std::optional<bool> isGroup;
    // From the inner object's "data".
    std::optional<QString> cmd; // "videoCall", "audioCall" or "hangup"
    std::optional<QString> initialCallId;
    std::optional<QString> excludeFromHistoryMessage;

    static CallingMessage read(JsonReader &reader);
    static std::optional<CallingMessage> fromJson(const QString &text);
};

struct GoodsShareMessage {
    QString title;
    QString coverUrl;
    QString priceWithUnit;
    int goodsId = 0;

    static GoodsShareMessage read(JsonReader &reader);
};

struct ContentShareMessage {
    QString title;
    QString coverUrl;
    int contentId = 0;

    static ContentShareMessage read(JsonReader &reader);
};

struct HoleShareMessage {
    QString title;
    QString coverUrl;
    int holeId = 0;

    static HoleShareMessage read(JsonReader &reader);
};

// Every JSON object reads as a link, so it is tried after the kinds above.
struct LinkMessage {
    std::optional<QString> link;
    std::optional<QString> text;
    std::optional<QString> businessID;

    static LinkMessage read(JsonReader &reader);
};

// A web link, carried in the custom element's extension text rather than in its data.
struct WebLinkMessage {
    struct HyperlinksText {
        QString key;   // the caption
        QString value; // the address
        static HyperlinksText read(JsonReader &reader);
    };
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<HyperlinksText> hyperlinksText;

    static WebLinkMessage read(JsonReader &reader);
};

// A poll ("businessID" "group_poll"): its title and options, each with the chat user ids of its
// voters. Missing options or voters read as none.
struct PollMessage {
    struct Option {
        int index = 0;
        QString text;
        QStringList voters;
        static Option read(JsonReader &reader);
    };
    std::optional<QString> title;
    QList<Option> options;

    static PollMessage read(JsonReader &reader);
};

// A message of the customer-service peer: `{"customerServicePlugin": 0, "src": …}`. "src"
// "typing" is the peer's typing notice; `invisible` ones are never shown.
struct CustomerServiceMessage {
    inline static const QString typingSource = QStringLiteral("typing");
    int customerServicePlugin = 0;
    QString src;
    std::optional<QString> content;
    std::optional<bool> invisible;

    bool isTyping() const { return src == typingSource; }
    bool isHidden() const { return invisible.value_or(false) || isTyping(); }

    static CustomerServiceMessage read(JsonReader &reader);
};
