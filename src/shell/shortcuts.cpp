#include "shell/shortcuts.hpp"

#include "config/ids.hpp"
#include "support/texts.hpp"
#include "support/utf8.hpp"

namespace nimbrel::shell {
namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}
bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Removes what names a root rather than a file: a drive (`C:`) or a network share
// (`\\server\share`), so that the bare root is left without a last component.
std::string_view without_root_prefix(std::string_view path)
{
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return path.substr(2);
    if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2])) {
        std::size_t at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !is_separator(path[at])) ++at;  // server, then share
            if (part == 0)
                while (at < path.size() && is_separator(path[at])) ++at;
        }
        return path.substr(at);
    }
    return path;
}

// The last component, skipping trailing separators and `.` components; empty when
// nothing is left.
std::string_view last_component(std::string_view path)
{
    std::size_t end = path.size();
    while (end > 0) {
        while (end > 0 && is_separator(path[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && !is_separator(path[start - 1])) --start;
        const std::string_view component = path.substr(start, end - start);
        if (component != ".") return component;
        end = start;
    }
    return {};
}

// The name the desktop shows for the file when it has one worth showing (a desktop
// entry's Name), else the file's own.
std::string entry_name(platform::Services& services, std::string_view path)
{
    if (auto shown = services.display_name(path)) {
        std::string name = trim_unicode_space(*shown);
        if (!name.empty() && is_valid_utf8(name)) return name;
    }
    return shortcut_name(path);
}

}  // namespace

std::string shortcut_name(std::string_view path)
{
    const std::string_view component = last_component(without_root_prefix(path));
    if (component.empty() || component == "..") return default_shortcut_name;
    const std::size_t dot = component.rfind('.');
    const std::string_view stem = (dot == std::string_view::npos || dot == 0) ? component : component.substr(0, dot);
    if (!is_valid_utf8(stem)) return default_shortcut_name;
    return std::string(stem);
}

Result<config::MenuItem> shortcut_meta(platform::Services& services, std::string_view path)
{
    if (trim_unicode_space(path).empty()) return error(ErrorKind::invalid_argument, tr(empty_path_text));
    NIMBREL_TRY(id, config::new_id(services));
    return config::MenuItem{std::move(id), entry_name(services, path), std::nullopt,
                            config::Shortcut{std::string(path)}};
}

}  // namespace nimbrel::shell
