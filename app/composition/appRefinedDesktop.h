#pragma once

#include "provider/workspace/refinedPictures.h"

#include <QPointer>
#include <QWidget>

class AppEvents;
class NetworkImageCache;
class SyncProgressDialog;

// The retouched side's pickers and dialogs over the window of `context`: the picture picker, the
// image editor, the blocking sync dialog, the alerts, the upload toast and the history dialog
// (its pictures from `pictures`). The editor saves into the client's own temporary folder, never
// the shared one, where another user could plant a link under the predictable "_edit" name.
class AppRefinedDesktop final : public RefinedDesktop {
public:
    // `events` and `pictures` must outlive the object.
    AppRefinedDesktop(QWidget *context, AppEvents &events, NetworkImageCache &pictures);
    ~AppRefinedDesktop() override;

    QCoro::Task<QStringList> pickPictures() override;
    QCoro::Task<std::optional<QString>> editImage(QString localFile, QString savePath) override;
    void showProgress(QString text) override;
    void closeProgress() override;
    QCoro::Task<void> showAlert(QString title, QString text, QString button) override;
    QCoro::Task<void> showSimpleAlert(QString text) override;
    QCoro::Task<bool> confirm(QString text) override;
    void showUploadToast() override;
    QCoro::Task<void> showHistory(RefinedHistoryState &history, int reworkLimit) override;
    QString temporaryFolder() const override;

private:
    QPointer<QWidget> m_context;
    AppEvents &m_events;
    NetworkImageCache &m_pictures;
    QPointer<SyncProgressDialog> m_progress;
};
