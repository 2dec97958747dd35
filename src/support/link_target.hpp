#pragma once

#include <filesystem>
#include <system_error>

namespace nimbrel {

// The file a chain of symbolic links ends at (the path itself when it is no link), so
// a linked file is replaced where it lives and the link stays as the user made it. A
// loop or a broken link ends the walk where it stands.
inline std::filesystem::path link_target(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    fs::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code code;
        if (!fs::is_symlink(fs::symlink_status(current, code))) return current;
        const fs::path next = fs::read_symlink(current, code);
        if (code) return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

}  // namespace nimbrel
