// Errors as values. A failing function returns an Error whose message reads as a chain of short
// lower-case contexts, outermost first ("search query: no such table: X"). Exceptions are kept
// for what ends a request; the recovery layer of the HTTP server catches them.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace vakor {

struct Error {
    std::string message;
};

// Prefixes an error with the context in which it happened: wrap("read config", e) gives
// "read config: <e>".
inline Error wrap(std::string_view context, const Error& inner) {
    return Error{std::string(context) + ": " + inner.message};
}

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    // Only valid when ok(); asking a failed result for its value is a programming error.
    T& value() & {
        assert(ok());
        return std::get<T>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<T>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<T>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only valid when !ok().
    const Error& error() const {
        assert(!ok());
        return std::get<Error>(state_);
    }

private:
    std::variant<T, Error> state_;
};

// Result of an operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        assert(failed_);
        return error_;
    }

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace vakor
