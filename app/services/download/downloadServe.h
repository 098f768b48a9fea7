#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

// Plain download of a file at an address to a local path.
class DownloadServe {
public:
    // (bytes received, announced length or 1 when none is announced)
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // True when `savePath` holds the whole body afterwards. A request or stream failure, an
    // answer other than 200, or a body shorter than announced is false and leaves `savePath`
    // as it was.
    static QCoro::Task<bool> saveFileToLocal(QUrl url, QString savePath, Progress downloadProgress = {});
};
