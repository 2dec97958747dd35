#pragma once

#include <map>
#include <set>

#include "port/port.hpp"

namespace nimbrel::platform {

// Services for tests: a chosen data root, predictable random bytes, icons and launches
// that are recorded, and any service that can be made to fail.
class FakeServices final : public Services {
public:
    explicit FakeServices(std::filesystem::path data_root = {}) : m_data_root(std::move(data_root)) {}

    Result<std::filesystem::path> user_data_root() override;
    Result<void> random_bytes(std::span<std::uint8_t> out) override;
    Result<RgbaImage> file_icon(std::string_view path) override;
    Result<void> launch(std::string_view path) override;
    Result<void> open_folder(const std::filesystem::path& folder) override;
    std::optional<std::string> display_name(std::string_view path) override;

    // Names: "user_data_root", "random_bytes", "file_icon", "launch", "open_folder".
    void fail(const std::string& service) { m_failing.insert(service); }
    void set_icon(const std::string& path, RgbaImage image) { m_icons[path] = std::move(image); }
    void set_display_name(const std::string& path, std::string name) { m_names[path] = std::move(name); }

    std::vector<std::string> icon_requests;
    std::vector<std::string> launched;
    std::vector<std::filesystem::path> opened_folders;

private:
    bool failing(const std::string& service) const { return m_failing.count(service) > 0; }

    std::filesystem::path m_data_root;
    std::set<std::string> m_failing;
    std::map<std::string, RgbaImage> m_icons;
    std::map<std::string, std::string> m_names;
    std::uint8_t m_next_byte = 0;
};

}  // namespace nimbrel::platform
