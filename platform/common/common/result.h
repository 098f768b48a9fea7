#pragma once

#include <optional>
#include <utility>

namespace tw {

// The outcome of one call of a platform client: the value, or the client's own Failure saying
// what went wrong.
template <typename T, typename Failure> class Result {
public:
    // Empty (neither value nor failure): only so that waiting helpers can hold one.
    Result() = default;
    Result(T value)
        : m_value(std::move(value)) {}
    Result(Failure failure)
        : m_failure(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const Failure &failure() const { return m_failure; }

private:
    std::optional<T> m_value;
    Failure m_failure;
};

} // namespace tw
