#include "models/hiveAdapter/cachedImage.h"

#include <QtEndian>

#include <array>

namespace {

// With index 0 and value "ab" this appends 00 05 02 00 00 00 61 62. The length counts UTF-8 bytes,
// not QString characters, so it must be taken after the conversion.
void appendString(QByteArray &out, quint8 index, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    out.append(char(index));
    out.append(char(CachedImage::stringKind));
    std::array<char, 4> length{};
    qToLittleEndian<quint32>(quint32(utf8.size()), length.data());
    out.append(length.data(), qsizetype(length.size()));
    out.append(utf8);
}

// Reads the stored form front to back; every read checks the bytes that remain.
class Reader {
public:
    // The view does not own the bytes; the caller's buffer must outlive the reader.
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes) {}

    std::optional<quint8> byte() {
        if (m_bytes.size() - m_position < 1)
            return std::nullopt;
        return quint8(m_bytes[m_position++]);
    }
    std::optional<QString> string() {
        if (m_bytes.size() - m_position < 4)
            return std::nullopt;
        // Needs the four-byte check above, since this reads through a raw pointer.
        const quint32 length = qFromLittleEndian<quint32>(m_bytes.data() + m_position);
        m_position += 4;
        // Comparing with the remaining count, instead of adding length to the position, keeps a
        // huge length from running past the end. On failure the four length bytes are already
        // consumed, so the reader should be dropped, as decode does.
        if (quint64(m_bytes.size() - m_position) < length)
            return std::nullopt;
        const QString value = QString::fromUtf8(m_bytes.sliced(m_position, qsizetype(length)));
        m_position += qsizetype(length);
        return value;
    }
    bool atEnd() const { return m_position == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

} // namespace

QByteArray CachedImage::encode() const {
    QByteArray out;
    out.append(char(typeId));
    out.append(char(md5.isEmpty() ? 2 : 3));
    appendString(out, 0, key);
    appendString(out, 1, localPath);
    if (!md5.isEmpty())
        appendString(out, 2, md5);
    return out;
}

std::optional<CachedImage> CachedImage::decode(QByteArrayView bytes) {
    Reader reader(bytes);
    if (reader.byte() != typeId)
        return std::nullopt;
    const std::optional<quint8> fieldCount = reader.byte();
    if (!fieldCount)
        return std::nullopt;
    std::optional<QString> key;
    std::optional<QString> localPath;
    std::optional<QString> md5;
    for (int field = 0; field < *fieldCount; ++field) {
        const std::optional<quint8> index = reader.byte();
        const std::optional<quint8> kind = reader.byte();
        if (!index || kind != stringKind)
            return std::nullopt;
        std::optional<QString> value = reader.string();
        if (!value)
            return std::nullopt;
        std::optional<QString> *target = *index == 0   ? &key
                                         : *index == 1 ? &localPath
                                         : *index == 2 ? &md5
                                                       : nullptr;
        if (target) {
            if (target->has_value())
                return std::nullopt;
            *target = std::move(value);
        }
    }
    if (!reader.atEnd() || !key || !localPath)
        return std::nullopt;
    return CachedImage{*key, *localPath, md5.value_or(QString())};
}
