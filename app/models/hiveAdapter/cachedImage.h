#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// One picture-cache record: where the local copy of a cloud-disk picture lives. The key is
// "quorvbaidupan" followed by the picture's cloud-disk path.
//
// Stored form in the object store (all integers little-endian):
//   u8   type id                  1
//   u8   field count              2
//   then per field:
//   u8   field index              0 = key, 1 = localPath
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

    QByteArray encode() const;
    static std::optional<CachedImage> decode(QByteArrayView bytes);

    bool operator==(const CachedImage &) const = default;
};
