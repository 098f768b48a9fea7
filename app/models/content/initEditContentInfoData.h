#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonReader;

// One picture of a post loaded for editing.
struct EditAttachPicture {
    QString compressedImgUrl;
    QString url; // the full-size picture
    qint64 size = 0;

    static EditAttachPicture read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const EditAttachPicture &) const = default;
};

// A post as the editor loads it.
struct InitEditContentInfoData {
    QList<EditAttachPicture> attachPicture;
    QString content;
    QString coverUrl;
    qint64 id = 0;
    QString photoLocationDesc;
    qint64 photoLocationId = 0;
    QString title;
    qint64 userId = 0;
    int singleImgPrice = 0;
    int groupImgPrice = 0;
    int roleCode = 0;

    static std::optional<InitEditContentInfoData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static InitEditContentInfoData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const InitEditContentInfoData &) const = default;
};
