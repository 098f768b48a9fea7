#pragma once

#include <QCoro/QCoroTask>

#include <optional>

// The slider puzzle in front of every sign-in code request, as the sign-in state needs it. The
// application shows the puzzle dialog over the sign-in page (DialogLoginCaptcha); tests answer
// with a fake.
class LoginCaptcha {
public:
    virtual ~LoginCaptcha() = default;

    // True only when solved, false when missed; nothing when closed without trying.
    virtual QCoro::Task<std::optional<bool>> solve() = 0;
};
