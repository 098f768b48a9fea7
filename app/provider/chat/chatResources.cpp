/*
 * Holds stateless rules that turn message data into addresses, asset paths and sticker packages.
 * splitLocation() yields the text that markerPage() puts into its query. facePath() maps a face
 * name to a file path, and faceAsset() accepts or rejects that path. The folder numbers in
 * facePath() and the package numbers in stickerPackages() have to stay in step.
 */
#include "provider/chat/chatResources.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ChatResources {

namespace {
const QString faceFolder = u"assets/custom_face_resource/"_s;
} // namespace

LocationText splitLocation(const QString &description) {
    static const QString separator = u"/////"_s;
    const qsizetype at = description.indexOf(separator);
    if (at < 0)
        return {description, std::nullopt};
    // Splits at the first separator: in "Cafe/////Main St" it stands at 4, so the address starts
    // at 9. "Cafe/////" gives an empty address, which is not the same as none.
    const QString address = description.mid(at + separator.size());
    return {description.left(at), address == u"null"_s ? std::nullopt : std::optional(address)};
}

QUrl markerPage(double latitude, double longitude, const LocationText &text) {
    // Each value is percent-encoded whole, so a name holding "&", "=", "+" or "#" stays one value.
    const auto pair = [](const QString &key, const QString &value) -> QString {
        return key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    // Six fixed decimals: 39.9 and 116.4 become "39.900000,116.400000", and pair() then encodes
    // the comma as %2C.
    const QString location = QString::number(latitude, 'f', 6) + u',' + QString::number(longitude, 'f', 6);
    const QStringList query{pair(u"location"_s, location), pair(u"title"_s, text.name),
                            pair(u"content"_s, text.address.value_or(QString())),
                            pair(u"output"_s, u"html"_s)};
    QUrl url(u"https://apis.map.qq.com/uri/v1/marker"_s);
    // The parts are already encoded, so the query is set in strict mode, without tolerant
    // correction.
    url.setQuery(query.join(u'&'), QUrl::StrictMode);
    return url;
}

QString facePath(const QString &faceName) {
    QString folder;
    if (!faceName.contains(faceFolder)) {
        if (faceName.contains(u"gcs"_s))
            folder = u"4352"_s;
        else if (faceName.contains(u"ys"_s))
            folder = u"4351"_s;
        else if (faceName.contains(u"yz"_s))
            folder = u"4350"_s;
    }
    const QString prefix = folder.isEmpty() ? QString() : faceFolder + folder + u'/';
    const QString suffix = faceName.contains(u"@2x.png"_s) ? QString() : u"@2x.png"_s;
    return prefix + faceName + suffix;
}

std::optional<QString> faceAsset(const QString &faceName) {
    static const QString assets = u"assets/"_s;
    const QString path = facePath(faceName);
    // A name that matched no folder got no prefix in facePath() and ends here.
    if (!path.startsWith(faceFolder) || path.contains(u'\\') || path.contains(u':'))
        return std::nullopt;
    const QStringList parts = path.split(u'/');
    // A doubled slash leaves an empty part in the split, so it is rejected along with "." and
    // "..".
    if (parts.contains(u".."_s) || parts.contains(u"."_s) || parts.contains(QString()))
        return std::nullopt;
    return path.mid(assets.size());
}

QList<chatkit::StickerPackage> stickerPackages(const QList<CustomStickerPackage> &custom) {
    const auto numbered = [](const QString &stem) {
        QStringList names;
        // Gives 01 to 08 after the stem, for example "ys01" to "ys08".
        for (int n = 1; n <= 8; ++n)
            names.append(stem + QString::number(n).rightJustified(2, u'0'));
        return names;
    };
    QList<chatkit::StickerPackage> packages{{4351, u"表情"_s, numbered(u"ys"_s)},
                                            {4352, u"相机"_s, numbered(u"gcs"_s)}};
    for (qsizetype at = 0; at < custom.size(); ++at)
        packages.append({firstCustomStickerIndex + int(at), custom.at(at).name, custom.at(at).stickerUrls});
    return packages;
}

} // namespace ChatResources
