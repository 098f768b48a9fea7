#pragma once

#include "chatkit/core/stickerPackage.h"
#include "provider/chat/customStickerPackageData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Small rules of the chat page about what messages point at: a location's name and address and
// the map page it opens, and the file a custom face names.
namespace ChatResources {

// A location's description: "name/////address", where an address "null" counts as none and a
// text without the separator is all name.
struct LocationText {
    QString name;
    std::optional<QString> address;
};
LocationText splitLocation(const QString &description);

// The map service's marker page for a location: "location" = "lat,lng", "title", "content" (the
// address or empty), "output" = "html", every value percent-encoded.
QUrl markerPage(double latitude, double longitude, const LocationText &text);

// The asset path of a custom face: folder 4352 for "gcs" names, else 4351 for "ys", else 4350 for
// "yz"; "@2x.png" added unless present; a name that is a path already gets no folder.
QString facePath(const QString &faceName);

// The picture of a face as an asset name (relative to the asset folder, e.g.
// "custom_face_resource/4352/gcs01@2x.png"), or nothing when the face is not one of the kit's
// folders. A face name comes from the sender, so one that would step out of the folder ("..",
// a rooted or a Windows path) is nothing too.
std::optional<QString> faceAsset(const QString &faceName);

// The kit's own packages (folders 4351 and 4352), then the custom ones of the shared
// CustomStickerPackageData (their stickers are picture addresses).
QList<chatkit::StickerPackage> stickerPackages(const QList<CustomStickerPackage> &custom);
// The index a custom package's stickers go out with: after the kit's folders.
inline constexpr int firstCustomStickerIndex = 10000;

} // namespace ChatResources
