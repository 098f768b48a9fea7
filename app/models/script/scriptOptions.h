#pragma once

#include <QStringList>

// The choices the script editor offers for a shot's text fields; "无" first in each.
namespace ScriptOptions {

// Framing ("景别").
QStringList shootingScales();
// Camera angle ("视角"/"机位").
QStringList cameraPositions();
// Camera movement ("运镜").
QStringList movements();
// Lens focal length ("焦段").
QStringList focalLengths();

} // namespace ScriptOptions
