/*
 * Always answers with no script, so install_transport injects no extra one.
 */
#include "platform/gtk/test_page_script.hpp"

namespace nimbrel::platform::gtk {

std::optional<std::string> test_page_script()
{
    return std::nullopt;
}

}  // namespace nimbrel::platform::gtk
