#include "models/script/movieScriptData.h"

#include "models/common/jsonReader.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QJsonValue textValue(const std::optional<QString> &text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonArray pictures(const QList<ScriptImageData> &list) {
    QJsonArray array;
    for (const ScriptImageData &picture : list)
        array.append(picture.toJson());
    return array;
}

void sortPictures(QList<ScriptImageData> &list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const ScriptImageData &a, const ScriptImageData &b) { return a.sort < b.sort; });
}

} // namespace

ScriptImageData ScriptImageData::read(JsonReader &reader) {
    ScriptImageData picture;
    picture.imageUrl = reader.required<QString>(u"image_url"_s);
    picture.sort = reader.required<int>(u"sort"_s);
    return picture;
}

QJsonObject ScriptImageData::toJson() const {
    return {{u"image_url"_s, imageUrl}, {u"sort"_s, sort}};
}

MovieScriptData MovieScriptData::blank() {
    const QString none = u"无"_s;
    MovieScriptData shot;
    shot.cameraPosition = shot.duration = shot.focalLength = shot.notes = none;
    shot.shootingScale = shot.movement = shot.music = shot.dialog = none;
    shot.externalLink = QString();
    return shot;
}

std::optional<MovieScriptData> MovieScriptData::fromJson(const QJsonObject &json, QString *error) {
    return JsonReader::decode(json, &MovieScriptData::read, error);
}

MovieScriptData MovieScriptData::read(JsonReader &reader) {
    MovieScriptData shot;
    shot.cameraPosition = reader.nullable<QString>(u"camera_position"_s);
    shot.duration = reader.nullable<QString>(u"duration"_s);
    shot.focalLength = reader.nullable<QString>(u"focal_length"_s);
    shot.relationId = reader.required<qint64>(u"relation_id"_s);
    shot.scriptId = reader.required<qint64>(u"script_id"_s);
    shot.lightImageList = reader.list(u"light_image_list"_s, &ScriptImageData::read);
    shot.notes = reader.nullable<QString>(u"notes"_s);
    shot.postureImageList = reader.list(u"posture_image_list"_s, &ScriptImageData::read);
    shot.referenceImageList = reader.list(u"reference_image_list"_s, &ScriptImageData::read);
    shot.sceneImageList = reader.list(u"scene_image_list"_s, &ScriptImageData::read);
    shot.shootingScale = reader.nullable<QString>(u"shooting_scale"_s);
    shot.movement = reader.nullable<QString>(u"movement"_s);
    shot.music = reader.nullable<QString>(u"music"_s);
    shot.dialog = reader.nullable<QString>(u"dialog"_s);
    shot.externalLink = reader.nullable<QString>(u"external_link"_s);
    shot.sort = reader.required<int>(u"sort"_s);
    return shot;
}

QJsonObject MovieScriptData::toJson() const {
    return {{u"camera_position"_s, textValue(cameraPosition)},
            {u"duration"_s, textValue(duration)},
            {u"focal_length"_s, textValue(focalLength)},
            {u"relation_id"_s, relationId},
            {u"script_id"_s, scriptId},
            {u"light_image_list"_s, pictures(lightImageList)},
            {u"notes"_s, textValue(notes)},
            {u"posture_image_list"_s, pictures(postureImageList)},
            {u"reference_image_list"_s, pictures(referenceImageList)},
            {u"scene_image_list"_s, pictures(sceneImageList)},
            {u"shooting_scale"_s, textValue(shootingScale)},
            {u"movement"_s, textValue(movement)},
            {u"music"_s, textValue(music)},
            {u"dialog"_s, textValue(dialog)},
            {u"external_link"_s, textValue(externalLink)},
            {u"sort"_s, sort}};
}

void sortScripts(QList<MovieScriptData> &shots) {
    std::stable_sort(shots.begin(), shots.end(),
                     [](const MovieScriptData &a, const MovieScriptData &b) { return a.sort < b.sort; });
    for (MovieScriptData &shot : shots) {
        sortPictures(shot.referenceImageList);
        sortPictures(shot.sceneImageList);
        sortPictures(shot.lightImageList);
        sortPictures(shot.postureImageList);
    }
}

std::optional<MovieScriptModel> MovieScriptModel::fromJson(const QJsonObject &json, QString *error) {
    const auto read = [](JsonReader &reader) {
        MovieScriptModel model;
        static_cast<ReplyModel<QList<MovieScriptData>> &>(model) =
            ReplyModel<QList<MovieScriptData>>::read(reader, [](JsonReader &inner, const QString &key) {
                return inner.list(key, &MovieScriptData::read);
            });
        return model;
    };
    return JsonReader::decode(json, read, error);
}

QJsonObject MovieScriptModel::toJson() const {
    QJsonArray shots;
    for (const MovieScriptData &shot : data)
        shots.append(shot.toJson());
    return {{u"code"_s, code},       {u"data"_s, shots}, {u"exdata"_s, exdata},
            {u"message"_s, message}, {u"time"_s, time},  {u"token"_s, token}};
}
