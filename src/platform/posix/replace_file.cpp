#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>

#include "port/port.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "support/link_target.hpp"
#include "support/os_error.hpp"

namespace nimbrel::platform {
namespace fs = std::filesystem;

namespace {

// Every temporary file is the target's name followed by this and six random letters.
constexpr std::string_view temporary_marker = ".tmp-";
constexpr std::size_t temporary_letters = 6;

Result<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return success();
}

std::string random_letters()
{
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::string letters;
    for (std::size_t i = 0; i < temporary_letters; ++i) letters += alphabet[source() % alphabet.size()];
    return letters;
}

bool is_leftover_of(const std::string& name, const std::string& target_name)
{
    const std::string prefix = target_name + std::string(temporary_marker);
    return name.size() == prefix.size() + temporary_letters && name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Result<void> replace_file(const fs::path& path, std::string_view bytes)
{
    const fs::path target = link_target(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;

    // The new text goes to a temporary file beside the old one and is flushed to disk
    // before the rename swaps it in, so the old file stays whole until the new one is.
    // Created with 0666 so that the user's umask decides a new file's permissions.
    std::string temporary;
    int created = -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = target.string() + std::string(temporary_marker) + random_letters();
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created >= 0 || errno != EEXIST) break;
    }
    if (created < 0) return os_error(errno);
    FileDescriptor file(created);
    // Any failure closes and removes the temporary file; the old one was never touched.
    const auto abandon = [&](Error failure) {
        file.reset();
        ::unlink(temporary.c_str());
        return failure;
    };
    if (auto written = write_all(file.get(), bytes); !written) return abandon(std::move(written).take_error());
    if (exists && ::fchmod(file.get(), existing.st_mode & 07777) != 0) return abandon(os_error(errno));
    if (::fsync(file.get()) != 0) return abandon(os_error(errno));
    if (file.close() != 0) return abandon(os_error(errno));
    if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(os_error(errno));
    // Make the rename itself durable; a failure here no longer risks the data.
    FileDescriptor folder(
        ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
    return success();
}

void remove_replace_leftovers(const fs::path& path)
{
    const fs::path target = link_target(path);
    const std::string name = target.filename().string();
    std::error_code code;
    for (fs::directory_iterator it(target.parent_path(), code), end; !code && it != end; it.increment(code)) {
        if (!is_leftover_of(it->path().filename().string(), name)) continue;
        std::error_code ignored;
        if (fs::is_regular_file(it->symlink_status(ignored))) fs::remove(it->path(), ignored);
    }
}

}  // namespace nimbrel::platform
