/*
 * Runs the image editor on one local file: requestedFile() picks the path out of the command line,
 * savePathFor() derives the output path, and open() prepares the window and starts the editor once
 * the first frame is drawn. `frame` is captured by reference, so it has to live until that
 * callback has run.
 */
#include "composition/editImageLaunch.h"

#include "controls/image_editor/imgEditorService.h"
#include "controls/theme.h"
#include "hostapi/windowFrame.h"
#include "utils/taskUtils.h"
#include "utils/windowShape.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace EditImageLaunch {

QString requestedFile(const QStringList &arguments) {
    const qsizetype option = arguments.indexOf(u"--edit-image"_s);
    // The option as the last argument has no value after it and counts as absent.
    if (option < 0 || option + 1 >= arguments.size())
        return {};
    return arguments.at(option + 1);
}

QString savePathFor(const QString &file) {
    const QFileInfo info(file);
    // Only the last suffix is dropped: "a.b.jpg" becomes "a.b-edited.png".
    return info.absoluteDir().filePath(info.completeBaseName() + u"-edited.png"_s);
}

void open(hostapi::WindowFrame &frame, QWidget &root, const QString &file, std::function<void()> closed) {
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::apply(*application);
    root.setObjectName(u"editImageRoot"_s);
    root.setStyleSheet(u"background: white;"_s);
    frame.setContent(&root);
    // The callback runs later, when the caller may already have destroyed the page.
    QPointer<QWidget> page = &root;
    frame.whenFirstFrameDrawn([&frame, page, file, closed = std::move(closed)] {
        WindowShape(frame).apply(WindowShape::Kind::Main);
        frame.show();
        if (!page)
            return;
        auto editing =
            ImgEditorService::editImageFromUrl(page, file, savePathFor(file), [](const QString &edited) {
                QTextStream(stdout) << edited << Qt::endl;
            });
        runFor(page, std::move(editing), closed);
    });
}

} // namespace EditImageLaunch
