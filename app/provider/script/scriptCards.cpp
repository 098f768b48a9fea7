/*
 * Maps a shot and its row to the value a card shows for each role, without keeping any state. An
 * unset text field or an empty picture group gives an empty string, while a role not handled here
 * gives an invalid QVariant.
 */
#include "provider/script/scriptCards.h"

#include "models/script/movieScriptData.h"

using namespace Qt::StringLiterals;

namespace {
QString firstUrl(const QList<ScriptImageData> &pictures) {
    return pictures.isEmpty() ? QString() : pictures.first().imageUrl;
}
} // namespace

// Rows count from 0 and titles from 1, so row 0 is titled 镜头1.
QString ScriptCards::title(int row) {
    return u"镜头"_s + QString::number(row + 1);
}

QVariant ScriptCards::data(const MovieScriptData &shot, int row, int role) {
    switch (role) {
    case TitleRole:
        return title(row);
    case ReferenceUrlRole:
        return firstUrl(shot.referenceImageList);
    case LightUrlRole:
        return firstUrl(shot.lightImageList);
    case SceneUrlRole:
        return firstUrl(shot.sceneImageList);
    case FocalLengthRole:
        return shot.focalLength.value_or(QString());
    case DurationRole:
        return shot.duration.value_or(QString());
    case CameraPositionRole:
        return shot.cameraPosition.value_or(QString());
    case ShootingScaleRole:
        return shot.shootingScale.value_or(QString());
    case NotesRole:
        return shot.notes.value_or(QString());
    case KeyRole:
        return shot.relationId;
    // SelectedRole also ends here.
    default:
        return {};
    }
}
