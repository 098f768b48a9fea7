/*
 * Checks pieces of HTTP/1.1 text byte by byte and accepts or refuses each as a whole, without
 * repairing it. The skip helpers take an index and return the one after what they matched, and
 * validChunkExtensions chains them to walk a chunk line's tail. A request head goes through
 * headLines first, then splitFieldLine takes a single line; parseChunkSize handles chunked bodies
 * on its own. Nothing here keeps state between calls.
 */
#include "httpSyntax.h"

#include <optional>

namespace {

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

qsizetype skipWhitespace(QByteArrayView text, qsizetype at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

// Returns `at` unchanged when no token starts there, which the callers read as a missing token.
qsizetype skipToken(QByteArrayView text, qsizetype at) {
    while (at < text.size() && isTokenChar(text[at]))
        ++at;
    return at;
}

// `at` is on the opening quote; the index after the closing quote, or -1.
qsizetype skipQuotedString(QByteArrayView text, qsizetype at) {
    // The unsigned parameter matters: bytes from 0x80 up must compare as large values and pass,
    // not as negative ones.
    const auto isText = [](unsigned char c) { return c == '\t' || c == ' ' || (c >= 0x21 && c != 0x7f); };
    for (++at; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"')
            return at + 1;
        if (c == '\\') {
            if (++at >= text.size() || !isText(static_cast<unsigned char>(text[at])))
                return -1;
        } else if (!isText(c)) {
            return -1;
        }
    }
    return -1;
}

bool validChunkExtensions(QByteArrayView text) {
    qsizetype at = 0;
    while (at < text.size()) {
        at = skipWhitespace(text, at);
        if (at >= text.size() || text[at] != ';')
            return false;
        at = skipWhitespace(text, at + 1);
        const qsizetype nameEnd = skipToken(text, at);
        if (nameEnd == at)
            return false;
        at = nameEnd;
        // Looks past whitespace for "=" without moving `at`, so an extension with no value resumes
        // right after its name. In `;a ;b="x;y"` the second ";" starts a new extension, while the
        // quoted one is part of a value.
        const qsizetype equals = skipWhitespace(text, nameEnd);
        if (equals < text.size() && text[equals] == '=') {
            at = skipWhitespace(text, equals + 1);
            const qsizetype valueEnd =
                at < text.size() && text[at] == '"' ? skipQuotedString(text, at) : skipToken(text, at);
            // Catches both an empty token (index unchanged) and a broken quoted string (-1). An
            // empty quoted string passes, as its end is two past `at`.
            if (valueEnd <= at)
                return false;
            at = valueEnd;
        }
    }
    return true;
}

} // namespace

bool HttpSyntax::isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool HttpSyntax::isFieldValueSafe(QByteArrayView value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

std::optional<QList<QByteArray>> HttpSyntax::headLines(const QByteArray &head) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = head.indexOf("\r\n", start);
        // Without a further CRLF the rest is the last line, so "A\r\nB" gives "A" and "B", and a
        // head ending in CRLF gives a final empty line.
        const QByteArray line = head.mid(start, end < 0 ? -1 : end - start);
        if (!isFieldValueSafe(line))
            return std::nullopt;
        lines.append(line);
        if (end < 0)
            return lines;
        start = end + 2;
    }
}

bool HttpSyntax::splitFieldLine(QByteArrayView line, QByteArray *name, QByteArray *value) {
    const qsizetype colon = line.indexOf(':');
    // Only the first colon splits, so "Host: a:80" gives "host" and "a:80". A space before the
    // colon makes the name no token and refuses the line. On refusal the outputs stay untouched.
    if (colon <= 0 || !isToken(line.first(colon)) || !isFieldValueSafe(line))
        return false;
    *name = line.first(colon).toByteArray().toLower();
    *value = line.sliced(colon + 1).toByteArray().trimmed();
    return true;
}

HttpSyntax::ChunkSize HttpSyntax::parseChunkSize(QByteArrayView line, qint64 limit) {
    ChunkSize result;
    qsizetype digits = 0;
    bool tooLarge = false;
    for (; digits < line.size(); ++digits) {
        const int value = hexValue(line[digits]);
        if (value < 0)
            break;
        // Once above the limit the size stops growing but digits are still consumed, so the
        // extensions are checked from the right place. With limit 100, "FFF" stops at 255.
        if (!tooLarge) {
            result.size = result.size * 16 + value;
            tooLarge = result.size > limit;
        }
    }
    // Syntax comes before size: an oversized number with bad extensions is Malformed, not
    // TooLarge.
    if (digits == 0 || !validChunkExtensions(line.sliced(digits)))
        return result;
    result.outcome = tooLarge ? ChunkSize::Outcome::TooLarge : ChunkSize::Outcome::Valid;
    return result;
}
