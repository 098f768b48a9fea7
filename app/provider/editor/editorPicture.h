#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

// The picture the editor draws on, decoded once at the size it is shown at.
struct EditorPicture {
    QSize sourceSize; // as seen (orientation applied); empty when the file is no picture
    QImage image;     // at displayWidth × dpr across, devicePixelRatio set

    // Decodes `path` on a worker thread at `displayWidth` logical pixels across.
    static QCoro::Task<EditorPicture> load(QString path, int displayWidth, qreal devicePixelRatio);
    // The same, blocking (the worker's body).
    static EditorPicture decode(const QString &path, int displayWidth, qreal devicePixelRatio);
};
