#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

// Opens the image editor over the window of `context` on a local picture. When the user
// finishes, the editor closes and `onEdited` receives the file written at `savePath`; the back
// arrow closes it without a call. Both complete once the editor has closed.
class ImgEditorService {
public:
    using EditedCallback = std::function<void(const QString &file)>;

    // A picture that cannot be opened prints "Error editing image: " and why on the console.
    static QCoro::Task<void> editImageFromUrl(QWidget *context, QString file, QString savePath,
                                              EditedCallback onEdited);
    // The dialog itself: white, edge to edge, holding the editor.
    static QCoro::Task<void> toImageEditor(QWidget *context, QString file, QString savePath,
                                           EditedCallback onEdited);
};
