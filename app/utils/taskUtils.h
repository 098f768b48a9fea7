#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>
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

// Starts `task` for `owner` without awaiting it: the task runs on by itself to its end, and
// `then`, if given, runs with its result only while `owner` still exists. Whatever a page or a
// state starts and does not await goes through here, so nothing of it runs for a destroyed owner.
// (A coroutine of the owner's own still guards `this` past its co_awaits: see whileAlive.)
template <typename T, typename Then> void runFor(const QObject *owner, QCoro::Task<T> task, Then then) {
    auto running = onFinished(std::move(task), owner, std::move(then));
    Q_UNUSED(running);
}

template <typename T> void runFor(const QObject *owner, QCoro::Task<T> task) {
    if constexpr (std::is_void_v<T>)
        runFor(owner, std::move(task), [] {});
    else
        runFor(owner, std::move(task), [](T) {});
}

namespace taskUtilsDetail {
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
// What whileAlive gives for a task of T: void → bool, std::optional<X> → std::optional<X>,
// anything else → std::optional<T>.
template <typename T>
using AliveResult = std::conditional_t<std::is_void_v<T>, bool,
                                       std::conditional_t<IsOptional<T>::value, T, std::optional<T>>>;
} // namespace taskUtilsDetail

// Awaits `task` for `owner`, from a coroutine that goes on with `owner` afterwards: the result
// only when `owner` still exists once the task ends — "nothing" (false, or an empty optional)
// otherwise, and also when an optional result is empty. The caller returns on nothing:
//     auto reading = whileAlive(this, service.info());
//     const std::optional<Info> info = co_await reading;
//     if (!info)
//         co_return; // no info, or this object is gone
template <typename T>
QCoro::Task<taskUtilsDetail::AliveResult<T>> whileAlive(const QObject *owner, QCoro::Task<T> task) {
    const QPointer<const QObject> guard(owner);
    if constexpr (std::is_void_v<T>) {
        co_await task;
        co_return !guard.isNull();
    } else {
        T result = co_await task;
        if (!guard)
            co_return taskUtilsDetail::AliveResult<T>();
        co_return taskUtilsDetail::AliveResult<T>(std::move(result));
    }
}
