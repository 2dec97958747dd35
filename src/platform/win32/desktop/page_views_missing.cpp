// Stands in for the web view side in a build that lacks it, so that the program still
// links and says plainly why it cannot show its windows.
#include "platform/win32/page_view.hpp"

namespace nimbrel::platform::win32 {

Result<std::unique_ptr<PageViewFactory>> open_page_views(const std::filesystem::path&, const std::filesystem::path&)
{
    return error(ErrorKind::unsupported, "this build of Nimbrel has no web view support");
}

}  // namespace nimbrel::platform::win32
