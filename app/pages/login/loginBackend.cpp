/*
 * Runs the captcha step by showing the captcha dialog over `context`.
 */
#include "pages/login/loginBackend.h"

#include "controls/dialogs/dialogManager.h"

QCoro::Task<std::optional<bool>> LoginBackend::showCaptcha(QWidget *context) {
    co_return co_await DialogManager::showCaptchaDialog(context);
}
