#pragma once

#include <string_view>

#include "support/result.hpp"

namespace nimbrel {

namespace detail {
void trace_dropped(std::string_view why, const Error& failure);
}

// Drops a result the caller has no use for, saying why. With NIMBREL_DEBUG set in the
// environment a dropped failure is written to the standard error stream, so a path that
// is silent for users still leaves a trace for developers.
template <typename T>
void ignore(const Result<T>& result, std::string_view why)
{
    if (!result) detail::trace_dropped(why, result.failure());
}

}  // namespace nimbrel
