#include "jsonWriter.h"

#include <charconv>

namespace {

constexpr qsizetype initialCapacity = 512;

void appendEscaped(QByteArray &out, const QString &text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                const char escape[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
                out.append(escape, sizeof escape);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace

JsonWriter::JsonWriter() {
    m_bytes.reserve(initialCapacity);
}

void JsonWriter::key(QLatin1StringView key) {
    if (!m_bytes.endsWith('{'))
        m_bytes.append(',');
    m_bytes.append('"').append(key.data(), key.size()).append("\":");
}

JsonWriter &JsonWriter::beginObject() {
    m_bytes.append('{');
    return *this;
}

JsonWriter &JsonWriter::beginObject(QLatin1StringView key) {
    this->key(key);
    return beginObject();
}

JsonWriter &JsonWriter::endObject() {
    m_bytes.append('}');
    return *this;
}

JsonWriter &JsonWriter::text(QLatin1StringView key, const QString &value) {
    this->key(key);
    appendEscaped(m_bytes, value);
    return *this;
}

JsonWriter &JsonWriter::number(QLatin1StringView key, qint64 value) {
    this->key(key);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_bytes.append(digits, end - digits);
    return *this;
}

JsonWriter &JsonWriter::boolean(QLatin1StringView key, bool value) {
    this->key(key);
    m_bytes.append(value ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::null(QLatin1StringView key) {
    this->key(key);
    m_bytes.append("null");
    return *this;
}

JsonWriter &JsonWriter::json(QLatin1StringView key, QByteArrayView value) {
    if (value.isEmpty())
        return null(key);
    this->key(key);
    m_bytes.append(value);
    return *this;
}
