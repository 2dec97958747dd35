#pragma once

#include <string>
#include <system_error>

#include "support/result.hpp"

namespace nimbrel {

// The system's message for an error followed by its code, the form in which
// every failure of the operating system reaches the user.
inline std::string os_error_text(const std::error_code& code)
{
    return code.message() + " (os error " + std::to_string(code.value()) + ")";
}

inline std::string os_error_text(int errno_value)
{
    return os_error_text(std::error_code(errno_value, std::system_category()));
}

// A refusal of the operating system, with its text and its code kept for callers.
inline Error os_error(const std::error_code& code)
{
    return Error{os_error_text(code), ErrorKind::os, code.value()};
}

inline Error os_error(int errno_value)
{
    return os_error(std::error_code(errno_value, std::system_category()));
}

// The same, after the words that say what was being done ("binding /run/...: ").
inline Error os_error(const std::string& what, int errno_value)
{
    Error failure = os_error(errno_value);
    failure.text = what + ": " + failure.text;
    return failure;
}

}  // namespace nimbrel
