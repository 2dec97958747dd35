#include "shell/launching.hpp"

#include <string>

#include "config/config_file.hpp"
#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::shell {

namespace {

// The user reads one sentence; the kind and the system's code stay for callers.
Error could_not_launch(Error failure, std::string_view path)
{
    failure.text = filled(tr("Could not launch %s"), {excerpt(path)});
    return failure;
}

}  // namespace

Result<void> launch_path(platform::Services& services, std::string_view path,
                         const std::function<bool()>& claim_answer)
{
    auto start = services.prepare_launch(path);
    if (!start) return could_not_launch(std::move(start).take_error(), path);
    // A call the page was told has failed never acts after all.
    if (!claim_answer()) return could_not_launch(error(ErrorKind::failed, "the answer was given already"), path);
    auto launched = (*start)();
    if (!launched) return could_not_launch(std::move(launched).take_error(), path);
    return success();
}

Result<void> open_config_folder(platform::Services& services)
{
    // Through the configuration's path, so a broken icon cache never hides the folder.
    NIMBREL_TRY(path, config::config_path(services));
    return services.open_folder(path.parent_path());
}

}  // namespace nimbrel::shell
