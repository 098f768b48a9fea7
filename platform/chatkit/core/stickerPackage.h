#pragma once

#include <QString>
#include <QStringList>

namespace chatkit {

// A tab of the sticker panel: the stickers' names, and the package number (`index`) a sticker
// message carries with its name.
struct StickerPackage {
    int index = 0;
    QString name;
    QStringList stickers;
    bool operator==(const StickerPackage &) const = default;
};

} // namespace chatkit
