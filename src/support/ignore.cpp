#include "support/ignore.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nimbrel::detail {

void trace_dropped(std::string_view why, const Error& failure)
{
    static const bool tracing = std::getenv("NIMBREL_DEBUG") != nullptr;
    if (!tracing) return;
    // A plain failure says nothing beyond its text; any other kind is named.
    std::string kind;
    if (failure.kind != ErrorKind::failed) kind = " [" + std::string(kind_name(failure.kind)) + "]";
    std::fprintf(stderr, "nimbrel: dropped (%.*s): %s%s\n", static_cast<int>(why.size()), why.data(),
                 failure.text.c_str(), kind.c_str());
}

}  // namespace nimbrel::detail
