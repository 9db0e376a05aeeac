#pragma once
// What an operation that can fail gives back: its value, or the reason the user reads (a Chinese
// sentence). Code below the screens returns it; only a screen prints the reason.
#include <string>
#include <utility>
#include <variant>

namespace tarvo {

/// A reason for failing, on its way into a Result of whatever type the function returns.
struct Failure {
    std::string reason;
};

/// `return failure("…");` from a function returning any Result.
inline Failure failure(std::string reason) { return Failure{std::move(reason)}; }

/// A value, or why there is none. Made from a value (success) or from failure(...).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failed) : state_(std::in_place_index<1>, std::move(failed.reason)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only to be asked of a success (a failure throws std::bad_variant_access).
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    /// The reason; empty on success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_);
    }

private:
    std::variant<T, std::string> state_;  // by index: T may itself be a string
};

/// Success with nothing to give, or why it failed.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failed) : error_(std::move(failed.reason)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    /// The reason; empty on success.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace tarvo
