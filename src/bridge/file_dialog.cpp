#include "bridge/file_dialog.hpp"

#include "support/utf8.hpp"

namespace nimbrel::bridge {

namespace {

using config::Json;

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

platform::FileDialogOptions dialog_options(const Json& body)
{
    platform::FileDialogOptions options;
    options.title = "Open";
    const Json* given = member(body, "options");
    if (!given) return options;
    if (const Json* title = member(*given, "title"); title && title->is_string())
        options.title = title->get<std::string>();
    if (const Json* multiple = member(*given, "multiple"); multiple && multiple->is_boolean())
        options.multiple = multiple->get<bool>();
    if (const Json* accept = member(*given, "acceptLabel"); accept && accept->is_string() && !accept->empty())
        options.accept_label = accept->get<std::string>();
    if (const Json* filters = member(*given, "filters"); filters && filters->is_array())
        for (const Json& filter : *filters) {
            if (!filter.is_object()) continue;
            platform::FileFilter made;
            if (const Json* name = member(filter, "name"); name && name->is_string())
                made.name = name->get<std::string>();
            if (const Json* extensions = member(filter, "extensions"); extensions && extensions->is_array())
                for (const Json& extension : *extensions)
                    if (extension.is_string()) made.extensions.push_back(extension.get<std::string>());
            options.filters.push_back(std::move(made));
        }
    return options;
}

Json chosen_paths(const std::vector<std::string>& chosen, bool multiple)
{
    if (chosen.empty()) return nullptr;
    if (!multiple) return repaired_utf8(chosen.front());
    Json paths = Json::array();
    for (const auto& path : chosen) paths.push_back(repaired_utf8(path));
    return paths;
}

}  // namespace nimbrel::bridge
