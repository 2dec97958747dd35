#pragma once

// The errors every desktop answers about its windows, formed once so that each backend
// says the same thing and callers can tell them apart by kind.

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace nimbrel::platform {

inline Error missing_window(std::string_view label)
{
    return error(ErrorKind::not_found, "window " + std::string(label) + " not found");
}

inline Error taken_window_label(std::string_view label)
{
    return error(ErrorKind::already_exists, "a window labelled " + std::string(label) + " already exists");
}

// Sizes are given in the page's pixels; this is what they came to on the screen.
inline Error unusable_window_size(long width, long height)
{
    return error(ErrorKind::invalid_argument,
                 "a window cannot be " + std::to_string(width) + " by " + std::to_string(height));
}

inline Error unlabelled_window()
{
    return error(ErrorKind::invalid_argument, "a window needs a label");
}

}  // namespace nimbrel::platform
