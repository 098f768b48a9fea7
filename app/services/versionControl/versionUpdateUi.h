#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// What the update flow shows the user. The service layer has no widgets; the screens implement
// this with the shared confirmation dialog, a progress dialog and the error toast.
class VersionUpdateUi {
public:
    virtual ~VersionUpdateUi() = default;

    // The shared confirmation dialog. A forced one offers only "确认" and cannot be dismissed by
    // clicking beside it. Absent when it was closed without an answer.
    virtual QCoro::Task<std::optional<bool>> confirm(const QString &text, bool isForced) = 0;

    // The progress dialog "下载更新", shown without waiting; its "取消" only closes it.
    virtual void openProgress() = 0;
    // `total` is the announced length, or -1 when the reply announced none.
    virtual void updateProgress(qint64 received, qint64 total) = 0;
    // Closes the progress dialog if it is still open.
    virtual void closeProgress() = 0;

    virtual void showErrorToast(const QString &text) = 0;
};
