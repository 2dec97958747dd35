/*
 * Translates both ends of an open dialog: the page's JSON request into the options the platform
 * takes, and the chosen paths back into JSON. The two functions share no state, so the caller
 * carries `multiple` from the first to the second, and the answer's form depends on it.
 */
#include "bridge/file_dialog.hpp"

#include "support/utf8.hpp"

namespace nimbrel::bridge {

using config::Json;

platform::FileDialogOptions dialog_options(const Json& body)
{
    platform::FileDialogOptions options;
    options.title = "Open";
    const Json* given = config::find_member(body, "options");
    if (!given) return options;
    // A member of the wrong kind is passed over like a missing one, so a title of 7 leaves "Open"
    // in place.
    if (const Json* title = config::find_member(*given, "title"); title && title->is_string())
        options.title = title->get<std::string>();
    if (const Json* multiple = config::find_member(*given, "multiple"); multiple && multiple->is_boolean())
        options.multiple = multiple->get<bool>();
    if (const Json* accept = config::find_member(*given, "acceptLabel"); accept && accept->is_string() && !accept->empty())
        options.accept_label = accept->get<std::string>();
    if (const Json* filters = config::find_member(*given, "filters"); filters && filters->is_array())
        for (const Json& filter : *filters) {
            if (!filter.is_object()) continue;
            platform::FileFilter made;
            if (const Json* name = config::find_member(filter, "name"); name && name->is_string())
                made.name = name->get<std::string>();
            if (const Json* extensions = config::find_member(filter, "extensions"); extensions && extensions->is_array())
                for (const Json& extension : *extensions)
                    if (extension.is_string()) made.extensions.push_back(extension.get<std::string>());
            // Any object becomes a filter, even without usable members: {"extensions": ["png", 7]}
            // gives one with the default name and just "png".
            options.filters.push_back(std::move(made));
        }
    return options;
}

Json chosen_paths(const std::vector<std::string>& chosen, bool multiple)
{
    // Comes before the look at `multiple`, so a page that asked for several paths gets null on
    // cancel, not an empty array.
    if (chosen.empty()) return nullptr;
    if (!multiple) return repaired_utf8(chosen.front());
    Json paths = Json::array();
    // File names can hold bytes that are not UTF-8, which JSON text cannot carry.
    for (const auto& path : chosen) paths.push_back(repaired_utf8(path));
    return paths;
}

}  // namespace nimbrel::bridge
