#include "support/ignore.hpp"

#include <cstdio>
#include <cstdlib>

namespace nimbrel::detail {

void trace_dropped(std::string_view why, const std::string& error_text)
{
    static const bool tracing = std::getenv("NIMBREL_DEBUG") != nullptr;
    if (tracing)
        std::fprintf(stderr, "nimbrel: dropped (%.*s): %s\n", static_cast<int>(why.size()), why.data(),
                     error_text.c_str());
}

}  // namespace nimbrel::detail
