#pragma once

#include "models/transfer/transfersModel.h"
#include "models/upload/bgUploadDataModel.h"
#include "utils/observable.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What the picture workspace asks of the desktop: pickers and dialogs (which need widgets and so
// are implemented in composition/), the clipboard and the file manager. Tests hand it a fake.
class WorkspaceDesktop {
public:
    virtual ~WorkspaceDesktop() = default;

    // The file picker with its preparation dialog (ImageUploader::pickImageWithMemory): one
    // upload record per accepted picture (into "已精修" when `refined`, else "未处理原图"), each
    // also added to `previewList`; nothing when cancelled.
    virtual QCoro::Task<QList<TransfersModel>> pickUploads(ObservableList<BGUploadDataModel> &previewList,
                                                           QString accessToken, QString buyerName,
                                                           qint64 orderId, bool refined) = 0;
    // The confirmation dialog; true only when confirmed.
    virtual QCoro::Task<bool> confirm(QString text) = 0;
    // The save dialog titled `title` proposing `fileName`; the chosen file, nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString fileName) = 0;
    // The folder dialog titled `title`; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title) = 0;
    // The download toast (with its link to the transfer list).
    virtual void showDownloadToast() = 0;
    virtual void copyToClipboard(QString text) = 0;
};
