#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

// Runs `whenDone` with the result of `task` once it finishes, if `context` still exists then.
// The task is moved into this coroutine's own frame, so it lives as long as it runs; QCoro 0.8's
// QCoro::connect/then() keep only a reference to a temporary task and read freed memory.
// Dropping the returned task is fine: it runs on by itself.
template <typename T, typename Callback>
QCoro::Task<void> onFinished(QCoro::Task<T> task, const QObject *context, Callback whenDone) {
    const QPointer<const QObject> guard(context);
    if constexpr (std::is_void_v<T>) {
        co_await task;
        if (guard)
            whenDone();
    } else {
        T result = co_await task;
        if (guard)
            whenDone(std::move(result));
    }
}
