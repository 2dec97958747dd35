#include "shell/launching.hpp"

#include <string>

#include "config/config_file.hpp"

namespace nimbrel::shell {

Result<void> launch_path(platform::Services& services, std::string_view path)
{
    if (!services.launch(path)) return error("Could not launch " + std::string(path));
    return success();
}

Result<void> open_config_folder(platform::Services& services)
{
    NIMBREL_TRY(folder, config::data_dir(services));
    return services.open_folder(folder);
}

}  // namespace nimbrel::shell
