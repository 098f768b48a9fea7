#include "composition/appRefinedDesktop.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/dialogs/dialogManager.h"
#include "controls/image_editor/imgEditorService.h"
#include "pages/orderPages/refinedDialogs.h"
#include "pages/orderPages/refinedHistoryDialog.h"
#include "services/upload/imageUploader.h"
#include "utils/appFolders.h"
#include "utils/privateFiles.h"
#include "utils/taskUtils.h"

AppRefinedDesktop::AppRefinedDesktop(QWidget *context, AppEvents &events, NetworkImageCache &pictures)
    : m_context(context)
    , m_events(events)
    , m_pictures(pictures) {}

AppRefinedDesktop::~AppRefinedDesktop() {
    closeProgress();
}

QCoro::Task<QStringList> AppRefinedDesktop::pickPictures() {
    QStringList files;
    auto picking = ImageUploader::pickImage(files);
    co_await picking;
    co_return files;
}

QCoro::Task<std::optional<QString>> AppRefinedDesktop::editImage(QString localFile, QString savePath) {
    std::optional<QString> saved;
    auto editing = ImgEditorService::editImageFromUrl(m_context, localFile, savePath,
                                                      [&saved](const QString &file) { saved = file; });
    co_await editing;
    co_return saved;
}

void AppRefinedDesktop::showProgress(QString text) {
    closeProgress();
    m_progress = new SyncProgressDialog(m_context, text);
    runFor(m_progress, OverlayDialog::run(m_progress));
}

void AppRefinedDesktop::closeProgress() {
    if (m_progress)
        m_progress->finishWith(std::nullopt);
    m_progress = nullptr;
}

QCoro::Task<void> AppRefinedDesktop::showAlert(QString title, QString text, QString button) {
    return TitledAlertDialog::show(m_context, std::move(title), std::move(text), std::move(button));
}

QCoro::Task<void> AppRefinedDesktop::showSimpleAlert(QString text) {
    return DialogManager::showSimpleAlert(m_context, std::move(text));
}

QCoro::Task<bool> AppRefinedDesktop::confirm(QString text) {
    auto asking = DialogManager::showConfirmDialog(m_context, std::move(text));
    const std::optional<bool> answer = co_await asking;
    co_return answer.value_or(false);
}

void AppRefinedDesktop::showUploadToast() {
    customSnackbar::uploadToast(m_context, m_events);
}

QCoro::Task<void> AppRefinedDesktop::showHistory(RefinedHistoryState &history, int reworkLimit) {
    return RefinedHistoryDialog::show(m_context, m_pictures, history, reworkLimit);
}

QString AppRefinedDesktop::temporaryFolder() const {
    const QString folder = AppFolders::temporary();
    PrivateFiles::makeFolder(folder);
    return folder;
}
