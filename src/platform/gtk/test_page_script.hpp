#pragma once

// A script that end-to-end tests inject into every page, after the page's own, to drive
// the real pages at a pace no pointer could keep. It passes the frame key and the
// content policy, so only the test build of the program has one: which definition a
// program gets is chosen when it is linked (src/platform/gtk/CMakeLists.txt), and the
// program users run is linked with the one that has none.

#include <optional>
#include <string>

namespace nimbrel::platform::gtk {

std::optional<std::string> test_page_script();

}  // namespace nimbrel::platform::gtk
