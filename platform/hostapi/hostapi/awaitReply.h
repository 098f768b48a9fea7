#pragma once

#include "hostapi/hostPlugin.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>

// Module side: awaits a plug-in's reply inside a coroutine. (The host does not include this.)
namespace hostapi {

class ReplyAwaiter {
public:
    ReplyAwaiter(HostPlugin &plugin, QString method, QVariantMap arguments)
        : m_plugin(plugin)
        , m_method(std::move(method))
        , m_arguments(std::move(arguments)) {}

    bool await_ready() const noexcept { return false; }

    // Replies given before invokeMethod returns do not suspend at all, so a synchronous plug-in
    // never resumes the caller from inside its own call.
    bool await_suspend(std::coroutine_handle<> waiting) {
        auto state = m_state;
        state->waiting = waiting;
        m_plugin.invokeMethod(m_method, m_arguments, [state](const MethodReply &reply) {
            if (state->reply)
                return;
            state->reply = reply;
            if (state->suspended)
                state->waiting.resume();
        });
        if (state->reply)
            return false;
        state->suspended = true;
        return true;
    }

    MethodReply await_resume() { return *m_state->reply; }

private:
    struct State {
        std::optional<MethodReply> reply;
        std::coroutine_handle<> waiting;
        bool suspended = false;
    };

    HostPlugin &m_plugin;
    QString m_method;
    QVariantMap m_arguments;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

inline QCoro::Task<MethodReply> callMethod(HostPlugin &plugin, QString method, QVariantMap arguments = {}) {
    co_return co_await ReplyAwaiter(plugin, std::move(method), std::move(arguments));
}

} // namespace hostapi
