#include "shell/launching.hpp"

#include <string>

#include "config/config_file.hpp"

namespace nimbrel::shell {

Result<void> launch_path(platform::Services& services, std::string_view path)
{
    auto launched = services.launch(path);
    if (launched) return success();
    // The user reads one sentence; the kind and the system's code stay for callers.
    Error failure = std::move(launched).take_error();
    failure.text = "Could not launch " + std::string(path);
    return failure;
}

Result<void> open_config_folder(platform::Services& services)
{
    // Through the configuration's path, so a broken icon cache never hides the folder.
    NIMBREL_TRY(path, config::config_path(services));
    return services.open_folder(path.parent_path());
}

}  // namespace nimbrel::shell
