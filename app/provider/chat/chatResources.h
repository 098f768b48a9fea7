#pragma once

#include <QString>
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

} // namespace ChatResources
