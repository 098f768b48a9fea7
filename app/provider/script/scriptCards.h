#pragma once

#include <QVariant>

struct MovieScriptData;

// What a shot card shows, as model roles shared by the editor's grid and the history grid.
namespace ScriptCards {

enum Role {
    TitleRole = Qt::DisplayRole,         // "镜头" followed by the position + 1
    ReferenceUrlRole = Qt::UserRole + 1, // the first picture of each group, empty without one
    LightUrlRole,
    SceneUrlRole,
    FocalLengthRole, // the four tags' texts, empty for a null field
    DurationRole,
    CameraPositionRole,
    ShootingScaleRole,
    NotesRole,
    SelectedRole, // ticked in the history
    KeyRole,      // the relation id: what a dragged card is known by
};

QString title(int row);
// The value of `role` for `shot` shown at `row` (SelectedRole is the model's own).
QVariant data(const MovieScriptData &shot, int row, int role);

} // namespace ScriptCards
