#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace nimbrel {

namespace detail {
// Reading the value of a failed result is a bug in the caller, never a way to report
// the error: it stops the program where it happened instead of throwing past a callback.
[[noreturn]] inline void value_of_failed_result(const std::string& text)
{
    std::fprintf(stderr, "nimbrel: the value of a failed result was read (%s)\n", text.c_str());
    std::abort();
}
}  // namespace detail

// A failure the system answers as text: the text reaches the views unchanged.
struct Error {
    std::string text;
};

inline Error error(std::string text) { return Error{std::move(text)}; }

// Either a value or an error text. Errors the user can see travel as values,
// never as exceptions, so they cannot escape through the bridge or an OS callback.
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

    const std::string& error() const { return std::get<1>(m_state).text; }
    Error take_error() && { return std::get<1>(std::move(m_state)); }

private:
    T* checked()
    {
        if (m_state.index() != 0) detail::value_of_failed_result(std::get<1>(m_state).text);
        return std::get_if<0>(&m_state);
    }
    const T* checked() const
    {
        if (m_state.index() != 0) detail::value_of_failed_result(std::get<1>(m_state).text);
        return std::get_if<0>(&m_state);
    }

    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error failure) : m_error(std::move(failure.text)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }
    Error take_error() && { return Error{std::move(m_error)}; }

private:
    std::string m_error;
    bool m_failed = false;
};

inline Result<void> success() { return {}; }

}  // namespace nimbrel

// Declares `target` as the value of a Result expression, or returns its error from the
// enclosing function.
#define NIMBREL_TRY(target, expression)                                        \
    auto target##_result = (expression);                                       \
    if (!target##_result) return std::move(target##_result).take_error();      \
    auto target = std::move(target##_result).value()

// Returns the error of a Result<void> expression from the enclosing function.
#define NIMBREL_CHECK(expression)                                              \
    do {                                                                       \
        if (auto check_result = (expression); !check_result)                  \
            return std::move(check_result).take_error();                       \
    } while (false)
