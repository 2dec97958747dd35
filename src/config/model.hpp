#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nimbrel::config {

inline constexpr std::size_t max_per_ring = 12;
inline constexpr std::uint64_t default_dwell_ms = 250;
inline constexpr std::uint64_t min_dwell_ms = 80;
inline constexpr std::uint64_t max_dwell_ms = 800;
inline constexpr const char* default_accent = "#7EB8D4";

struct MenuItem;

struct Shortcut {
    std::string path;
    bool operator==(const Shortcut&) const = default;
};

struct Folder {
    std::vector<MenuItem> items;
    bool operator==(const Folder&) const;
};

// One entry of a ring: the fields every entry has, then what makes it a shortcut or a folder.
struct MenuItem {
    std::string id;
    std::string name;
    std::optional<std::string> icon;  // kept as read; nothing in the program sets it
    std::variant<Shortcut, Folder> kind;

    bool is_folder() const { return std::holds_alternative<Folder>(kind); }
    bool operator==(const MenuItem&) const = default;
};

inline bool Folder::operator==(const Folder& other) const { return items == other.items; }

using Ring = std::vector<MenuItem>;

struct Hub {
    std::string id;
    std::string name;
    double x = 0;  // orb centre as fractions of its monitor's width and height
    double y = 0;
    std::uint32_t monitor = 0;
    Ring items;
    std::optional<std::string> shortcut = std::nullopt;  // a global key combination in its canonical text; none when unset
    bool operator==(const Hub&) const = default;
};

struct AppConfig {
    std::uint64_t dwell_ms = default_dwell_ms;
    std::string accent = default_accent;
    std::vector<Hub> hubs;
    bool operator==(const AppConfig&) const = default;
};

}  // namespace nimbrel::config
