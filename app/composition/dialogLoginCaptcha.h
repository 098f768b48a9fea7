#pragma once

#include "provider/login/loginCaptcha.h"

#include <QPointer>
#include <QWidget>

// The slider puzzle dialog over the sign-in page. The page is built after its state, so it is
// named afterwards; with no page (or once it is gone) the puzzle counts as closed.
class DialogLoginCaptcha final : public LoginCaptcha {
public:
    void showOver(QWidget *page) { m_page = page; }

    QCoro::Task<std::optional<bool>> solve() override;

private:
    QPointer<QWidget> m_page;
};
