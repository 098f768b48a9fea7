/*
 * Puts up the puzzle dialog over the remembered page and returns its answer, or nullopt without a
 * page.
 */
#include "composition/dialogLoginCaptcha.h"

#include "controls/dialogs/dialogManager.h"

QCoro::Task<std::optional<bool>> DialogLoginCaptcha::solve() {
    if (!m_page)
        co_return std::nullopt;
    auto asked = DialogManager::showCaptchaDialog(m_page);
    const std::optional<bool> solved = co_await asked;
    co_return solved;
}
