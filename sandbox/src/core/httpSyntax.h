#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The pieces of HTTP/1.1 message syntax the server checks strictly, so that nothing a proxy or
// another parser would read differently (bare line breaks, signs or prefixes in chunk sizes,
// control bytes in field values) ever reaches a handler.
namespace HttpSyntax {

bool isToken(QByteArrayView text);

// CR, LF and NUL can never be part of a field value; a value carrying one is refused, not cleaned.
bool isFieldValueSafe(QByteArrayView value);

// Splits a request head at CRLF. Nothing in between may carry a CR, LF or NUL of its own.
std::optional<QList<QByteArray>> headLines(const QByteArray &head);

// One "name: value" field line (a header or a trailer); false when it is not one.
bool splitFieldLine(QByteArrayView line, QByteArray *name, QByteArray *value);

struct ChunkSize {
    enum class Outcome { Valid, Malformed, TooLarge } outcome = Outcome::Malformed;
    qint64 size = 0;
};

// A chunk-size line without its CRLF: 1*HEXDIG followed by optional chunk extensions
// (*( BWS ";" BWS token [ BWS "=" BWS ( token / quoted-string ) ] )), whose content is ignored.
// Sizes above `limit` are TooLarge whatever their digits (so no number ever overflows).
ChunkSize parseChunkSize(QByteArrayView line, qint64 limit);

} // namespace HttpSyntax
