#pragma once

#include "provider/workspace/workspaceDesktop.h"

#include <QPointer>
#include <QWidget>

class AppEvents;

// The picture workspace's desktop in the running client: the picker with its preparation
// dialog, the confirmation dialog, the host's folder and save dialogs, the download toast and the
// host's clipboard, all shown over the page they were made for.
class AppWorkspaceDesktop : public WorkspaceDesktop {
public:
    // `events` must outlive it; the dialogs go over `page` (or the active window once it is gone).
    explicit AppWorkspaceDesktop(AppEvents &events, QWidget *page = nullptr);

    void setPage(QWidget *page) { m_page = page; }

    QCoro::Task<QList<TransfersModel>> pickUploads(ObservableList<BGUploadDataModel> &previewList,
                                                   QString accessToken, QString buyerName, qint64 orderId,
                                                   bool refined) override;
    QCoro::Task<bool> confirm(QString text) override;
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString title, QString fileName) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title) override;
    void showDownloadToast() override;
    void copyToClipboard(QString text) override;

private:
    AppEvents &m_events;
    QPointer<QWidget> m_page;
};
