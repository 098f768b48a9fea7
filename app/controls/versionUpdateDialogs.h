#pragma once

#include "controls/dialogs/overlayDialog.h"
#include "services/versionControl/versionUpdateUi.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// "下载更新": the installer download's progress. "取消" only closes the dialog; the download
// goes on and still installs when complete.
class DownloadProgressDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit DownloadProgressDialog(QWidget *context);

    // `total` -1: the server announced no length; the bar then runs without a fraction.
    void setProgress(qint64 received, qint64 total);

    QProgressBar *bar() const { return m_bar; }
    QLabel *progressLabel() const { return m_label; }
    QPushButton *cancelButton() const { return m_cancel; }

    // "下载进度：12.5%" (one decimal), or the received size when no length is known.
    static QString progressText(qint64 received, qint64 total);

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The update flow's dialogs and toasts on top of the shared dialog family, for the window of
// `context`.
class DialogVersionUpdateUi : public VersionUpdateUi {
public:
    explicit DialogVersionUpdateUi(QWidget *context);

    QCoro::Task<std::optional<bool>> confirm(const QString &text, bool isForced) override;
    void openProgress() override;
    void updateProgress(qint64 received, qint64 total) override;
    void closeProgress() override;
    void showErrorToast(const QString &text) override;

    DownloadProgressDialog *progressDialog() const { return m_progress; }

private:
    QPointer<QWidget> m_context;
    QPointer<DownloadProgressDialog> m_progress;
};
