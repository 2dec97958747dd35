#pragma once

#include <string>
#include <system_error>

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

}  // namespace nimbrel
