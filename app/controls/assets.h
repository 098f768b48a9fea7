#pragma once

#include <QString>

// Where the client's asset files ("assets/…", shipped as data/assets/ beside the module) are
// found at run time.
namespace Assets {

// The asset folder: the one set with setDirectory(), else data/assets/ next to the program.
QString directory();
// Overrides the folder (the root object when it knows better, tests pointing at the sources).
void setDirectory(const QString &directory);
// The full path of an asset, e.g. path(u"verifypic.jpg").
QString path(const QString &name);

} // namespace Assets
