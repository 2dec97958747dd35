// Linked into nimbrel-scripted only: the script named by NIMBREL_TEST_SCRIPT.
#include <cstdlib>

#include "platform/gtk/test_page_script.hpp"
#include "port/port.hpp"

namespace nimbrel::platform::gtk {

std::optional<std::string> test_page_script()
{
    const char* path = std::getenv("NIMBREL_TEST_SCRIPT");
    if (!path || !*path) return std::nullopt;
    auto script = read_file(path);
    if (!script) return std::nullopt;
    return std::move(*script);
}

}  // namespace nimbrel::platform::gtk
