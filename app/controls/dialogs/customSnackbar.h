#pragma once

#include "provider/common/appEvents.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// The transient notices of every page, drawn over the current page of `context`'s window (the
// active window when `context` is nullptr).
namespace customSnackbar {

inline constexpr int errorToastMs = 1500;
inline constexpr int defaultSuccessToastMs = AppEvents::defaultSuccessToastMs;
inline constexpr int transferToastMs = 10000;

void showErrorToast(QWidget *context, const QString &text);
void showSuccessToast(QWidget *context, const QString &text,
                      int timeInMillSecForIosWeb = defaultSuccessToastMs);
// "已添加至下载列表" / "已添加至上传列表" with the link "点击查看", which asks `events` for the
// transfer list.
void downloadToast(QWidget *context, AppEvents &events);
void uploadToast(QWidget *context, AppEvents &events);
// The card at the top of the window announcing a new contact request.
void showCustomSnackbar(QWidget *context = nullptr);

// "返回" answers false, "确认" true; closing it any other way counts as "返回".
QCoro::Task<bool> showConfirmDialog(QWidget *context, QString text);

} // namespace customSnackbar
