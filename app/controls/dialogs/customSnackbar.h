#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class QWidget;

// What the notices ask of the rest of the client. The root object connects it once, for
// example:
//   connect(&customSnackbar::events(), &SnackbarEvents::transferListRequested,
//           router, [router] { router->open(u"transferList"_s); });
// so the notices never depend on the router.
class SnackbarEvents : public QObject {
    Q_OBJECT
signals:
    // "点击查看" on a download or upload notice: open the transfer list without parameters.
    void transferListRequested();
};

// The transient notices of every page, drawn over the current page of `context`'s window (the
// active window when `context` is nullptr).
namespace customSnackbar {

inline constexpr int errorToastMs = 1500;
inline constexpr int defaultSuccessToastMs = 1500;
inline constexpr int transferToastMs = 10000;

SnackbarEvents &events();

void showErrorToast(QWidget *context, const QString &text);
void showSuccessToast(QWidget *context, const QString &text,
                      int timeInMillSecForIosWeb = defaultSuccessToastMs);
// "已添加至下载列表" / "已添加至上传列表" with the link "点击查看" to the transfer list.
void downloadToast(QWidget *context);
void uploadToast(QWidget *context);
// The card at the top of the window announcing a new contact request.
void showCustomSnackbar(QWidget *context = nullptr);

// "返回" answers false, "确认" true; closing it any other way counts as "返回".
QCoro::Task<bool> showConfirmDialog(QWidget *context, QString text);

} // namespace customSnackbar
