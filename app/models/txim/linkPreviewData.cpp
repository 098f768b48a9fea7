#include "models/txim/linkPreviewData.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {
const QString previewKey = u"linkPreview"_s;
} // namespace

QJsonObject LinkPreviewData::toJson() const {
    return {{u"url"_s, url}, {u"title"_s, title}, {u"description"_s, description}, {u"imageUrl"_s, imageUrl}};
}

std::optional<LinkPreviewData> LinkPreviewData::fromJson(const QJsonObject &json) {
    for (const QString &key : {u"url"_s, u"title"_s, u"description"_s, u"imageUrl"_s}) {
        if (!json.value(key).isString())
            return std::nullopt;
    }
    return LinkPreviewData{json.value(u"url"_s).toString(), json.value(u"title"_s).toString(),
                           json.value(u"description"_s).toString(), json.value(u"imageUrl"_s).toString()};
}

std::optional<LinkPreviewData> LinkPreviewData::fromLocalCustomData(const QString &localCustomData) {
    if (localCustomData.isEmpty())
        return std::nullopt;
    const QJsonObject data = QJsonDocument::fromJson(localCustomData.toUtf8()).object();
    std::optional<LinkPreviewData> preview = fromJson(data.value(previewKey).toObject());
    if (preview && preview->isEmpty())
        return std::nullopt;
    return preview;
}

QString LinkPreviewData::withPreview(const QString &localCustomData, const LinkPreviewData &preview) {
    QJsonObject data = QJsonDocument::fromJson(localCustomData.toUtf8()).object();
    data.insert(previewKey, preview.toJson());
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}
