#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a web page says about itself, shown as the card under a text message that links to it:
// its title, description and picture. The client reads it from the page and keeps it in the
// message's local custom data under "linkPreview".
struct LinkPreviewData {
    QString url; // the page the message links to
    QString title;
    QString description;
    QString imageUrl; // http or https only; empty for none

    // Nothing worth a card: neither a title nor a description.
    bool isEmpty() const { return title.isEmpty() && description.isEmpty(); }
    QJsonObject toJson() const;
    static std::optional<LinkPreviewData> fromJson(const QJsonObject &json);

    // The preview kept in a message's local custom data; nothing when none (or an empty one) is.
    static std::optional<LinkPreviewData> fromLocalCustomData(const QString &localCustomData);
    // `localCustomData` with the preview put in (other members kept).
    static QString withPreview(const QString &localCustomData, const LinkPreviewData &preview);

    bool operator==(const LinkPreviewData &) const = default;
};
