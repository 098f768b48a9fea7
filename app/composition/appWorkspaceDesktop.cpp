#include "composition/appWorkspaceDesktop.h"

#include "controls/dialogs/customSnackbar.h"
#include "controls/dialogs/pickedImagesDialog.h"
#include "services/upload/imageUploader.h"
#include "services/upload/localFilePicker.h"
#include "utils/hostHandles.h"

#include "hostapi/hostPlugin.h"
#include "hostapi/pluginNames.h"

using namespace Qt::StringLiterals;

AppWorkspaceDesktop::AppWorkspaceDesktop(AppEvents &events, QWidget *page)
    : m_events(events)
    , m_page(page) {}

QCoro::Task<QList<TransfersModel>>
AppWorkspaceDesktop::pickUploads(ObservableList<BGUploadDataModel> &previewList, QString accessToken,
                                 QString buyerName, qint64 orderId, bool refined) {
    QPointer<QWidget> page = m_page;
    AppEvents &events = m_events;
    auto picking = ImageUploader::pickImageWithMemory(
        previewList, std::move(accessToken), std::move(buyerName),
        [page, &events](PickedImagesProcessing &processing) {
            return PickedImagesDialog::show(page.data(), events, processing);
        },
        orderId, refined);
    co_return co_await picking;
}

QCoro::Task<bool> AppWorkspaceDesktop::confirm(QString text) {
    auto asking = customSnackbar::showConfirmDialog(m_page.data(), std::move(text));
    co_return co_await asking;
}

QCoro::Task<std::optional<QString>> AppWorkspaceDesktop::chooseSaveFile(QString title, QString fileName) {
    auto choosing = LocalFilePicker::chooseSaveFile(std::move(title), std::move(fileName));
    co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> AppWorkspaceDesktop::chooseFolder(QString title) {
    auto choosing = LocalFilePicker::chooseFolder(std::move(title));
    co_return co_await choosing;
}

void AppWorkspaceDesktop::showDownloadToast() {
    customSnackbar::downloadToast(m_page.data(), m_events);
}

void AppWorkspaceDesktop::copyToClipboard(QString text) {
    if (hostapi::HostPlugin *clipboard = HostHandles::current().plugin(hostapi::pluginNames::clipboard()))
        clipboard->invokeMethod(u"setText"_s, {{u"text"_s, text}}, [](const hostapi::MethodReply &) {});
}
