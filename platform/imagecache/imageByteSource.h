#pragma once

#include <QByteArray>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// Where NetworkImageCache gets a picture's encoded bytes when neither its memory nor its disk
// folder holds them: the network for avatars and covers, the cloud disk's local copies for order
// pictures. The cache asks once per URL at a time however many views want it, checks that the
// bytes are a picture and decodes them at display size itself.
class ImageByteSource {
public:
    virtual ~ImageByteSource() = default;

    // The encoded bytes of the picture at `url`, or nothing when they cannot be had. Called on the
    // UI thread. The task may outlive the source (its cache went while it ran): it must not touch
    // the source after its first suspension unless it guarded itself.
    virtual QCoro::Task<std::optional<QByteArray>> fetch(QUrl url) = 0;

    // True when the source keeps its own local copies (a second copy in the cache's disk folder
    // would only take space): the cache then reads from and writes to no folder of its own.
    virtual bool keepsLocalCopies() const { return false; }
};
