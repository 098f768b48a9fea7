/*
 * Decodes the common reply wrapper through JsonReader and writes it back. Both fromJson here and
 * ReplyModel::read go through read, so a change to its members or strictness reaches typed replies
 * too.
 */
#include "models/common/replyEnvelope.h"

using namespace Qt::StringLiterals;

std::optional<ReplyEnvelope> ReplyEnvelope::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &ReplyEnvelope::read, error);
}

ReplyEnvelope ReplyEnvelope::read(JsonReader &reader) {
    ReplyEnvelope envelope;
    envelope.code = reader.required<int>(u"code"_s);
    envelope.data = reader.value(u"data"_s);
    envelope.exdata = reader.value(u"exdata"_s);
    envelope.message = reader.required<QString>(u"message"_s);
    envelope.time = reader.required<qint64>(u"time"_s);
    envelope.token = reader.required<QString>(u"token"_s);
    return envelope;
}

QJsonObject ReplyEnvelope::toJson() const {
    // A decoded "exdata" value is dropped here, so decoding and re-encoding is not lossless for
    // it.
    return {{u"code"_s, code},       {u"data"_s, data}, {u"exdata"_s, QJsonValue::Null},
            {u"message"_s, message}, {u"time"_s, time}, {u"token"_s, token}};
}
