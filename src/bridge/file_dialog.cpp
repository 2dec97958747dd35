/*
 * Reads a page's dialog request into the options of the open or the save dialog, and turns the
 * chosen paths into the JSON answer. The readers are lenient: a member that is missing or of the
 * wrong type is passed over and the default stays, so a malformed option doesn't fail the request.
 */
#include "bridge/file_dialog.hpp"

#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::bridge {

using config::Json;

namespace {

// Bad parts are dropped one by one, not the whole list. `[{"name": "Images", "extensions": ["png",
// 5]}, 7]` gives one filter, "Images" with "png": the 7 is no object and the 5 is no string. An
// object without a usable name or extensions still makes a filter, with those parts empty.
std::vector<platform::FileFilter> filters_of(const Json& given)
{
    std::vector<platform::FileFilter> made_filters;
    const Json* filters = config::find_member(given, "filters");
    if (!filters || !filters->is_array()) return made_filters;
    for (const Json& filter : *filters) {
        if (!filter.is_object()) continue;
        platform::FileFilter made;
        if (const Json* name = config::find_member(filter, "name"); name && name->is_string())
            made.name = name->get<std::string>();
        if (const Json* extensions = config::find_member(filter, "extensions"); extensions && extensions->is_array())
            for (const Json& extension : *extensions)
                if (extension.is_string()) made.extensions.push_back(extension.get<std::string>());
        made_filters.push_back(std::move(made));
    }
    return made_filters;
}

// A suggested name names a file, never a place: whatever path it carries is dropped.
std::string bare_name(std::string name)
{
    // Both separators count on every platform: "a/b\c.json" becomes "c.json", and "docs/" becomes
    // empty.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    // These two name directories, so they count as no suggestion.
    return name == "." || name == ".." ? std::string() : name;
}

}  // namespace

// Only a real JSON true counts; 1 or "true" leads to the open dialog.
bool asks_to_save(const Json& body)
{
    const Json* save = config::find_member(body, "save");
    return save && save->is_boolean() && save->get<bool>();
}

platform::SaveDialogOptions save_dialog_options(const Json& body)
{
    platform::SaveDialogOptions options;
    // Set before the options are looked for, so a request without any still has a translated
    // title.
    options.title = tr("Save");
    const Json* given = config::find_member(body, "options");
    if (!given) return options;
    if (const Json* title = config::find_member(*given, "title"); title && title->is_string())
        options.title = title->get<std::string>();
    if (const Json* name = config::find_member(*given, "suggestedName"); name && name->is_string())
        options.suggested_name = bare_name(name->get<std::string>());
    if (const Json* accept = config::find_member(*given, "acceptLabel"); accept && accept->is_string() && !accept->empty())
        options.accept_label = accept->get<std::string>();
    options.filters = filters_of(*given);
    return options;
}

platform::FileDialogOptions dialog_options(const Json& body)
{
    platform::FileDialogOptions options;
    options.title = tr("Open");
    const Json* given = config::find_member(body, "options");
    if (!given) return options;
    if (const Json* title = config::find_member(*given, "title"); title && title->is_string())
        options.title = title->get<std::string>();
    if (const Json* multiple = config::find_member(*given, "multiple"); multiple && multiple->is_boolean())
        options.multiple = multiple->get<bool>();
    if (const Json* accept = config::find_member(*given, "acceptLabel"); accept && accept->is_string() && !accept->empty())
        options.accept_label = accept->get<std::string>();
    options.filters = filters_of(*given);
    return options;
}

// The shape follows what was asked, not how many were picked: with `multiple`, one path is still
// an array of one, and without it only the first is sent. An empty choice is null in both cases.
Json chosen_paths(const std::vector<std::string>& chosen, bool multiple)
{
    if (chosen.empty()) return nullptr;
    if (!multiple) return repaired_utf8(chosen.front());
    Json paths = Json::array();
    for (const auto& path : chosen) paths.push_back(repaired_utf8(path));
    return paths;
}

}  // namespace nimbrel::bridge
