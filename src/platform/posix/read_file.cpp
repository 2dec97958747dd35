#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "port/port.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "support/os_error.hpp"

namespace nimbrel::platform {

Result<std::string> read_file(const std::filesystem::path& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return os_error(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return os_error(errno);
    std::string bytes;
    // The size is only a hint: the file may grow or shrink while it is read.
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace nimbrel::platform
