#include "platform/linux/file_kind.hpp"

#include <gio/gdesktopappinfo.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>

namespace nimbrel::platform::gio {

Result<FileFacts> query_file(std::string_view path)
{
    // GIO reads the path up to its first NUL; a path with one inside names another file.
    if (path.empty() || path.find('\0') != std::string_view::npos) return error("no such file");
    const std::string text(path);
    auto file = ObjectRef<GFile>::adopt(g_file_new_for_path(text.c_str()));
    ErrorSlot failure;
    auto info = ObjectRef<GFileInfo>::adopt(g_file_query_info(
        file.get(),
        G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_STANDARD_ICON
                                       "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE,
        G_FILE_QUERY_INFO_NONE, nullptr, failure.out()));
    if (!info) return error(failure.message("no such file"));
    return FileFacts{std::move(file), std::move(info)};
}

bool is_folder(const FileFacts& facts)
{
    return g_file_info_get_file_type(facts.info.get()) == G_FILE_TYPE_DIRECTORY;
}

bool is_desktop_entry(const FileFacts& facts)
{
    if (g_file_info_get_file_type(facts.info.get()) != G_FILE_TYPE_REGULAR) return false;
    const char* type = g_file_info_get_content_type(facts.info.get());
    return type && g_content_type_is_a(type, "application/x-desktop");
}

bool is_program(const FileFacts& facts)
{
    GFileInfo* info = facts.info.get();
    if (g_file_info_get_file_type(info) != G_FILE_TYPE_REGULAR) return false;
    if (!g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE)) return false;
    const OwnedChars local(g_file_get_path(facts.file.get()));
    if (!local) return false;
    std::array<char, 4> head{};
    std::ifstream stream(local.get(), std::ios::binary);
    stream.read(head.data(), head.size());
    const auto got = static_cast<std::size_t>(stream.gcount());
    return (got >= 4 && std::memcmp(head.data(),
                                    "\x7f"
                                    "ELF",
                                    4) == 0) ||
           (got >= 2 && head[0] == '#' && head[1] == '!');
}

ObjectRef<GIcon> desktop_entry_icon(const FileFacts& facts)
{
    const OwnedChars local(g_file_get_path(facts.file.get()));
    if (!local) return {};
    if (auto app = ObjectRef<GDesktopAppInfo>::adopt(g_desktop_app_info_new_from_filename(local.get()))) {
        if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(app.get()))) return ObjectRef<GIcon>::share(icon);
        return {};
    }
    // Link entries and entries whose program is missing are no applications to GIO,
    // yet the file manager still draws the icon they name.
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> entry(g_key_file_new(), &g_key_file_free);
    if (!g_key_file_load_from_file(entry.get(), local.get(), G_KEY_FILE_NONE, nullptr)) return {};
    const OwnedChars name(g_key_file_get_locale_string(entry.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                       G_KEY_FILE_DESKTOP_KEY_ICON, nullptr, nullptr));
    if (!name || name.get()[0] == '\0') return {};
    return ObjectRef<GIcon>::adopt(g_icon_new_for_string(name.get(), nullptr));
}

}  // namespace nimbrel::platform::gio
