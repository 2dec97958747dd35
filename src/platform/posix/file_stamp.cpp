/*
 * Condenses what stat reports into size, modification time, device and inode, following symbolic
 * links, with nullopt when stat fails.
 */
#include <sys/stat.h>

#include "port/port.hpp"

namespace nimbrel::platform {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    // 2 s and 5 ns become 2000000005; the seconds are widened before multiplying.
    stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.volume = static_cast<std::uint64_t>(info.st_dev);
    stamp.node = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}

}  // namespace nimbrel::platform
