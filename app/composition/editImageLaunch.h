#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace hostapi {
class WindowFrame;
}

// `quorvane --edit-image FILE`: the image editor alone on a local picture, without sign-in or
// any service, to try it without an order. "完成" writes "<name>-edited.png" beside the picture
// and prints its path; the window closes (and the program ends) when the editor closes.
namespace EditImageLaunch {

// The FILE of "--edit-image FILE", or empty when the option is absent.
QString requestedFile(const QStringList &arguments);
// "<folder>/<base name>-edited.png".
QString savePathFor(const QString &file);

// Shows `root` (a blank page, kept by the caller) as the window's content in the main window's
// shape and opens the editor over it once it is on screen; `closed` runs when the editor closes.
void open(hostapi::WindowFrame &frame, QWidget &root, const QString &file, std::function<void()> closed);

} // namespace EditImageLaunch
