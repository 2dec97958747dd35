#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace nimbrel {

// What went wrong, for code that decides what to do next; the user only ever sees the
// text. Tests and callers compare kinds, so a backend may word its texts its own way.
enum class ErrorKind {
    failed,            // nothing more specific is known
    not_found,         // a window, hub, file or command that is not there
    already_exists,    // a label or id that is taken
    invalid_argument,  // a request or value the callee refuses as given
    invalid_data,      // stored or received text that does not read as it must
    unsupported,       // this system cannot do it at all
    io,                // reading or writing failed without a system code
    os,                // the operating system refused; `os_code` says how
};

std::string_view kind_name(ErrorKind kind);

// A failure the system answers as text: the text reaches the views unchanged.
struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::failed;
    int os_code = 0;  // errno on POSIX, GetLastError() on Windows; 0 when there is none

    bool operator==(const Error&) const = default;
};

inline Error error(std::string text)
{
    return Error{std::move(text)};
}
inline Error error(ErrorKind kind, std::string text)
{
    return Error{std::move(text), kind};
}

namespace detail {
// Reading the value of a failed result is a bug in the caller, never a way to report
// the error: it stops the program where it happened instead of throwing past a callback.
[[noreturn]] inline void value_of_failed_result(const Error& failure)
{
    std::fprintf(stderr, "nimbrel: the value of a failed result was read (%s)\n", failure.text.c_str());
    std::abort();
}
}  // namespace detail

// Either a value or an error. Errors the user can see travel as values, never as
// exceptions, so they cannot escape through the bridge or an OS callback.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return *checked(); }
    const T& value() const& { return *checked(); }
    T&& value() && { return std::move(*checked()); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // The text of the error; only for a failed result.
    const std::string& error() const { return failure().text; }
    ErrorKind kind() const { return failure().kind; }
    const Error& failure() const { return std::get<1>(m_state); }
    Error take_error() && { return std::get<1>(std::move(m_state)); }

private:
    T* checked()
    {
        if (m_state.index() != 0) detail::value_of_failed_result(std::get<1>(m_state));
        return std::get_if<0>(&m_state);
    }
    const T* checked() const
    {
        if (m_state.index() != 0) detail::value_of_failed_result(std::get<1>(m_state));
        return std::get_if<0>(&m_state);
    }

    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error failure) : m_error(std::move(failure)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error.text; }
    ErrorKind kind() const { return m_error.kind; }
    const Error& failure() const { return m_error; }
    Error take_error() && { return std::move(m_error); }

private:
    Error m_error;
    bool m_failed = false;
};

inline Result<void> success()
{
    return {};
}

inline std::string_view kind_name(ErrorKind kind)
{
    switch (kind) {
        case ErrorKind::failed:
            return "failed";
        case ErrorKind::not_found:
            return "not_found";
        case ErrorKind::already_exists:
            return "already_exists";
        case ErrorKind::invalid_argument:
            return "invalid_argument";
        case ErrorKind::invalid_data:
            return "invalid_data";
        case ErrorKind::unsupported:
            return "unsupported";
        case ErrorKind::io:
            return "io";
        case ErrorKind::os:
            return "os";
    }
    return "failed";
}

}  // namespace nimbrel

// Declares `target` as the value of a Result expression, or returns its error from the
// enclosing function.
#define NIMBREL_TRY(target, expression)                                   \
    auto target##_result = (expression);                                  \
    if (!target##_result) return std::move(target##_result).take_error(); \
    auto target = std::move(target##_result).value()

// Returns the error of a Result<void> expression from the enclosing function.
#define NIMBREL_CHECK(expression)                                                                         \
    do {                                                                                                  \
        if (auto check_result = (expression); !check_result) return std::move(check_result).take_error(); \
    } while (false)
