#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace netdisk {

// What the chunked upload announces before sending any part.
struct UploadDigests {
    qint64 size = 0;
    qint64 partSize = 0;
    QStringList partMd5s; // lower-case hex, part 0 first; one empty-file digest for an empty file
    QString contentMd5;   // the whole file
    QString sliceMd5;     // the first 256 KiB (the whole file when shorter)
};

inline constexpr qint64 sliceBytes = 256 * 1024;

// One read pass over `device` from its current position to the end. The whole-file digest runs on
// a second thread over the same buffers, so the pass costs about one MD5, not two; memory stays a
// few MiB whatever the size. Blocking and thread-agnostic: run it off the UI thread for big files.
// nullopt when the device cannot be read or `partSize` is not positive.
std::optional<UploadDigests> computeUploadDigests(QIODevice &device, qint64 partSize);
std::optional<UploadDigests> computeUploadDigests(const QString &filePath, qint64 partSize);

} // namespace netdisk
