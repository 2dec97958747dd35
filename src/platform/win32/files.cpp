// Whole-file reading and atomic replacement with the Windows file API, wide paths only.
#include <windows.h>

#include <array>
#include <random>

#include "port/port.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"
#include "support/link_target.hpp"

namespace nimbrel::platform {
namespace fs = std::filesystem;
using namespace win32;

namespace {

// Every temporary file is the target's name followed by this and six random letters.
constexpr std::wstring_view temporary_marker = L".tmp-";
constexpr std::size_t temporary_letters = 6;

std::wstring random_letters()
{
    static constexpr std::wstring_view alphabet = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::wstring letters;
    for (std::size_t i = 0; i < temporary_letters; ++i) letters += alphabet[source() % alphabet.size()];
    return letters;
}

bool is_leftover_of(std::wstring_view name, std::wstring_view target_name)
{
    const std::wstring prefix = std::wstring(target_name) + std::wstring(temporary_marker);
    return name.size() == prefix.size() + temporary_letters && name.substr(0, prefix.size()) == prefix;
}

Result<void> write_all(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return error(last_error_text());
        bytes.remove_prefix(written);
    }
    return success();
}

// Another program (a virus scanner, an indexer) may hold the file for a moment.
bool is_passing(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

}  // namespace

Result<void> replace_file(const fs::path& path, std::string_view bytes)
{
    const fs::path target = link_target(path);
    const std::wstring target_name = target.native();

    // The new text goes to a temporary file beside the old one and is flushed to disk
    // before it takes the old one's place, so the old file stays whole until then.
    std::wstring temporary;
    OwnedHandle file;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = target_name + std::wstring(temporary_marker) + random_letters();
        file = file_handle(
            ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file || ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file) return error(last_error_text());
    const auto abandon = [&](std::string text) {
        file.reset();
        ::DeleteFileW(temporary.c_str());
        return error(std::move(text));
    };
    if (auto written = write_all(file.get(), bytes); !written) return abandon(written.error());
    if (!::FlushFileBuffers(file.get())) return abandon(last_error_text());
    file.reset();

    // ReplaceFileW keeps these on Windows; Wine's drops them, so they are set again.
    constexpr DWORD kept_attributes =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = ::GetFileAttributesW(target_name.c_str());
    const DWORD keep = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kept_attributes;
    for (int attempt = 0;; ++attempt) {
        // ReplaceFileW keeps the old file's security, creation time and stream data too.
        BOOL replaced = ::ReplaceFileW(target_name.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                       nullptr, nullptr);
        DWORD code = replaced ? ERROR_SUCCESS : ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            // No file yet: a plain move, written through before it answers.
            replaced = ::MoveFileExW(temporary.c_str(), target_name.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            code = replaced ? ERROR_SUCCESS : ::GetLastError();
        }
        if (code == ERROR_SUCCESS) {
            const DWORD now = ::GetFileAttributesW(target_name.c_str());
            if (keep && now != INVALID_FILE_ATTRIBUTES && (now & keep) != keep)
                ::SetFileAttributesW(target_name.c_str(), now | keep);
            return success();
        }
        if (!is_passing(code) || attempt == 4) return abandon(error_text(code));
        ::Sleep(20);
    }
}

void remove_replace_leftovers(const fs::path& path)
{
    const fs::path target = link_target(path);
    const std::wstring name = target.filename().native();
    std::error_code code;
    for (fs::directory_iterator it(target.parent_path(), code), end; !code && it != end; it.increment(code)) {
        if (!is_leftover_of(it->path().filename().native(), name)) continue;
        std::error_code ignored;
        if (fs::is_regular_file(it->symlink_status(ignored))) fs::remove(it->path(), ignored);
    }
}

std::optional<FileStamp> file_stamp(const fs::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts)) return std::nullopt;
    // These are the link's own facts; the stamp is the linked file's, as on POSIX.
    if ((facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !::GetFileAttributesExW(link_target(path).c_str(), GetFileExInfoStandard, &facts))
        return std::nullopt;
    const auto whole = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    // FILETIME counts 100 ns from 1601; the stamp counts nanoseconds from 1970.
    constexpr std::int64_t from_1601_to_1970 = 116'444'736'000'000'000;
    const auto written =
        static_cast<std::int64_t>(whole(facts.ftLastWriteTime.dwHighDateTime, facts.ftLastWriteTime.dwLowDateTime));
    FileStamp stamp;
    stamp.size = whole(facts.nFileSizeHigh, facts.nFileSizeLow);
    stamp.modified_ns = (written - from_1601_to_1970) * 100;
    stamp.node = whole(facts.ftCreationTime.dwHighDateTime, facts.ftCreationTime.dwLowDateTime);
    return stamp;
}

Result<std::string> read_file(const fs::path& path)
{
    const OwnedHandle file =
        file_handle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return error(last_error_text());
    std::string bytes;
    // The size is only a hint: the file may grow or shrink while it is read.
    if (LARGE_INTEGER size{}; ::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 && size.QuadPart < (1ll << 31))
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    std::array<char, 16384> chunk;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr))
            return error(last_error_text());
        if (got == 0) break;
        bytes.append(chunk.data(), got);
    }
    return bytes;
}

}  // namespace nimbrel::platform
