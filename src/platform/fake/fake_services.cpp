/*
 * Answers service calls from values a test has put in memory, and keeps public lists of icon
 * requests, launches and opened folders to check afterwards. A service named through fail() keeps
 * failing, since nothing takes the name out again.
 */
#include "platform/fake/fake_services.hpp"

namespace nimbrel::platform {

Result<std::filesystem::path> FakeServices::user_data_root()
{
    if (failing("user_data_root") || m_data_root.empty()) return error("no data root");
    return m_data_root;
}

Result<void> FakeServices::random_bytes(std::span<std::uint8_t> out)
{
    if (failing("random_bytes")) return error("no random source");
    // The counter carries over between calls: a new object fills three bytes with 0, 1, 2, the
    // next call starts at 3, and 255 wraps to 0.
    for (auto& byte : out) byte = m_next_byte++;
    return success();
}

Result<RgbaImage> FakeServices::file_icon(std::string_view path)
{
    // Recorded before the lookup, so a request that ends in an error is listed too.
    icon_requests.emplace_back(path);
    const auto it = m_icons.find(std::string(path));
    if (failing("file_icon") || it == m_icons.end()) return error("no icon");
    return it->second;
}

Result<void> FakeServices::launch(std::string_view path)
{
    if (failing("launch")) return error("Could not launch " + std::string(path));
    launched.emplace_back(path);
    return success();
}

Result<void> FakeServices::open_folder(const std::filesystem::path& folder)
{
    if (failing("open_folder")) return error("cannot open folder");
    opened_folders.push_back(folder);
    return success();
}

std::optional<std::string> FakeServices::display_name(std::string_view path)
{
    const auto it = m_names.find(std::string(path));
    if (it == m_names.end()) return std::nullopt;
    return it->second;
}

}  // namespace nimbrel::platform
