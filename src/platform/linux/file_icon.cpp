// File icons as the desktop draws them: the icon theme's picture for the file's kind,
// never a preview of its content.
#include <vector>

#include "platform/linux/file_kind.hpp"
#include "platform/linux/linux_services.hpp"
#include "platform/linux/main_context.hpp"

namespace nimbrel::platform {
namespace {

// The icon a desktop entry names. One that names a file was read with the rest of the
// facts and is handed to GTK as those bytes, never as the path.
gio::ObjectRef<GIcon> entry_icon(const gio::FileFacts& facts)
{
    if (facts.entry_icon.empty()) return {};
    if (facts.entry_icon_is_file) {
        if (facts.entry_icon_bytes.empty()) return {};
        auto* owned = new std::string(facts.entry_icon_bytes);
        const gio::OwnedBytes data(g_bytes_new_with_free_func(
            owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
        return gio::ObjectRef<GIcon>::adopt(g_bytes_icon_new(data.get()));
    }
    return gio::ObjectRef<GIcon>::adopt(g_icon_new_for_string(facts.entry_icon.c_str(), nullptr));
}

gio::ObjectRef<GIcon> icon_of_text(const std::string& text)
{
    if (text.empty()) return {};
    return gio::ObjectRef<GIcon>::adopt(g_icon_new_for_string(text.c_str(), nullptr));
}

}  // namespace

LinuxServices::LinuxServices(FileReading reading, std::shared_ptr<Toolkit> toolkit)
    : m_reading(std::move(reading)), m_toolkit(std::move(toolkit))
{
}
LinuxServices::~LinuxServices() = default;

Result<RgbaImage> LinuxServices::file_icon(std::string_view path)
{
    if (!m_toolkit) return error(ErrorKind::unsupported, "no icon theme without a toolkit");
    NIMBREL_TRY(facts, read_facts(path));

    // The first of these the theme can draw wins.
    std::vector<gio::ObjectRef<GIcon>> candidates;
    if (facts.kind == gio::FileFacts::Kind::desktop_entry) candidates.push_back(entry_icon(facts));
    if (facts.kind == gio::FileFacts::Kind::program)
        candidates.push_back(gio::ObjectRef<GIcon>::adopt(g_themed_icon_new("application-x-executable")));
    candidates.push_back(icon_of_text(facts.icon));

    // The file was read above, on whatever thread asked; the theme reads only its own folders.
    Result<RgbaImage> drawn = error("the file has no icon");
    gio::run_on_main_context([&] { drawn = m_toolkit->draw_icon(candidates); });
    return drawn;
}

}  // namespace nimbrel::platform
