#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// One picture-cache record: where the local copy of a cloud-disk picture lives, and the MD5 the
// disk listed for the file it was copied from (a different file that later takes the same path
// has another digest, so its record is not used). The key is "quorvbaidupan" followed by the
// picture's cloud-disk path.
//
// Stored form in the object store (all integers little-endian):
//   u8   type id                  1
//   u8   field count              2, or 3 with the digest
//   then per field:
//   u8   field index              0 = key, 1 = localPath, 2 = md5 (absent in older records)
//   u8   value kind               5 = UTF-8 string
//   u32  byte length of the value
//   ...  the value's UTF-8 bytes
// Decoding accepts the fields in any order and skips string fields with unknown indexes (written
// by a later version); anything else that does not fit this layout is rejected.
struct CachedImage {
    static constexpr quint8 typeId = 1;
    static constexpr quint8 stringKind = 5;

    QString key;
    QString localPath;
    QString md5; // empty: recorded before digests were kept

    QByteArray encode() const;
    static std::optional<CachedImage> decode(QByteArrayView bytes);

    bool operator==(const CachedImage &) const = default;
};
