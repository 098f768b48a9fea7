#pragma once

#include "models/common/replyEnvelope.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonReader;

// One picture of a shot: its address in object storage and its position within its group, from 1.
// The four groups of a shot (reference, scene, lighting, pose) share this record.
struct ScriptImageData {
    QString imageUrl;
    int sort = 0;

    static ScriptImageData read(JsonReader &reader);
    QJsonObject toJson() const;
    bool operator==(const ScriptImageData &) const = default;
};
using ReferenceImageData = ScriptImageData;
using SceneImageData = ScriptImageData;
using LightImageData = ScriptImageData;
using PostureImageData = ScriptImageData;

// One shot ("镜头") of an order's shooting script. The texts may be null; ids are 0 for a shot the
// backend has not stored yet. `isSelected` is local only (ticked in the history list) and never
// read or written.
struct MovieScriptData {
    std::optional<QString> cameraPosition;
    std::optional<QString> duration;
    std::optional<QString> focalLength;
    qint64 relationId = 0;
    qint64 scriptId = 0;
    QList<LightImageData> lightImageList;
    std::optional<QString> notes;
    QList<PostureImageData> postureImageList;
    QList<ReferenceImageData> referenceImageList;
    QList<SceneImageData> sceneImageList;
    std::optional<QString> shootingScale;
    std::optional<QString> movement;
    std::optional<QString> music;
    std::optional<QString> dialog;
    std::optional<QString> externalLink;
    int sort = 0;
    bool isSelected = false;

    // A shot made with "手动创建": "无" in every text field, an empty link, no pictures.
    static MovieScriptData blank();

    static std::optional<MovieScriptData> fromJson(const QJsonObject &json, QString *error = nullptr);
    static MovieScriptData read(JsonReader &reader);
    // Every key, null for an absent text.
    QJsonObject toJson() const;
    bool operator==(const MovieScriptData &) const = default;
};

// Display order: shots by `sort` ascending and, within each shot, each picture group by `sort`
// ascending; equal sorts keep the order they arrived in.
void sortScripts(QList<MovieScriptData> &shots);

// The reply of the script reads: the envelope with "data" a list of shots.
struct MovieScriptModel : ReplyModel<QList<MovieScriptData>> {
    static std::optional<MovieScriptModel> fromJson(const QJsonObject &json, QString *error = nullptr);
    QJsonObject toJson() const;
};
