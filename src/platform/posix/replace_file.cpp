#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/port.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "support/os_error.hpp"

namespace nimbrel::platform {
namespace {

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return error(os_error_text(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return success();
}

}  // namespace

Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes)
{
    // The new text goes to a temporary file beside the old one and is flushed to disk
    // before the rename swaps it in, so the old file stays whole until the new one is.
    std::string temporary = path.string() + ".tmp-XXXXXX";
    FileDescriptor file(::mkstemp(temporary.data()));
    if (file.get() < 0) return error(os_error_text(errno));
    // Any failure closes and removes the temporary file; the old one was never touched.
    const auto abandon = [&](Error failure) {
        file.reset();
        ::unlink(temporary.c_str());
        return failure;
    };
    if (auto written = write_all(file.get(), bytes); !written) return abandon(std::move(written).take_error());
    if (::fchmod(file.get(), 0644) != 0 || ::fsync(file.get()) != 0) return abandon(error(os_error_text(errno)));
    if (file.reset() != 0) return abandon(error(os_error_text(errno)));
    if (::rename(temporary.c_str(), path.c_str()) != 0) return abandon(error(os_error_text(errno)));
    // Make the rename itself durable; a failure here no longer risks the data.
    FileDescriptor folder(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY));
    if (folder.get() >= 0) ::fsync(folder.get());
    return success();
}

}  // namespace nimbrel::platform
