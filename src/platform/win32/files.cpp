// Whole-file reading and atomic replacement with the Windows file API, wide paths only.
#include <windows.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "port/port.hpp"
#include "platform/win32/file_calls.hpp"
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

// Another program (a virus scanner, an indexer) may hold the file for a moment: it
// shares it badly, locks a range, has it open for deletion (access denied), or keeps
// ReplaceFileW from deleting the old file, which then stays whole (1175).
bool is_passing(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED ||
           code == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// ReplaceFileW stopped half way: with 1176 the old file is already deleted, with 1177
// it was renamed away; either way the new text is only in the temporary file, which
// must now take the target's name and must never be deleted.
bool is_half_done(DWORD code)
{
    return code == ERROR_UNABLE_TO_MOVE_REPLACEMENT || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

// Tries `step` until it succeeds, fails for good, or the other program has had its second.
DWORD with_retries(const FileCalls& calls, const std::function<DWORD()>& step)
{
    for (int attempt = 1;; ++attempt) {
        const DWORD code = step();
        if (code == ERROR_SUCCESS || !is_passing(code) || attempt == retry_attempts) return code;
        calls.pause(retry_pause_ms);
    }
}

}  // namespace

const FileCalls& win32::system_file_calls()
{
    static const FileCalls calls{
        [](const std::wstring& target, const std::wstring& replacement) -> DWORD {
            // ReplaceFileW keeps the old file's security, creation time and stream data.
            return ::ReplaceFileW(target.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                  nullptr, nullptr)
                       ? ERROR_SUCCESS
                       : ::GetLastError();
        },
        [](const std::wstring& from, const std::wstring& to) -> DWORD {
            return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? ERROR_SUCCESS
                       : ::GetLastError();
        },
        [](DWORD milliseconds) { ::Sleep(milliseconds); },
    };
    return calls;
}

Result<void> win32::replace_file_with(const FileCalls& calls, const fs::path& path, std::string_view bytes)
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
    const auto move_into_place = [&] { return calls.move(temporary, target_name); };
    DWORD code = with_retries(calls, [&] { return calls.replace(target_name, temporary); });
    if (code == ERROR_FILE_NOT_FOUND) {
        // No file yet: a plain move, written through before it answers.
        code = with_retries(calls, move_into_place);
    } else if (is_half_done(code)) {
        code = with_retries(calls, move_into_place);
        // The temporary file holds the only copy now; the next start puts it in place.
        if (code != ERROR_SUCCESS) return error(error_text(code));
    }
    if (code != ERROR_SUCCESS) return abandon(error_text(code));
    const DWORD now = ::GetFileAttributesW(target_name.c_str());
    if (keep && now != INVALID_FILE_ATTRIBUTES && (now & keep) != keep)
        ::SetFileAttributesW(target_name.c_str(), now | keep);
    return success();
}

Result<void> replace_file(const fs::path& path, std::string_view bytes)
{
    return replace_file_with(system_file_calls(), path, bytes);
}

void remove_replace_leftovers(const fs::path& path)
{
    const fs::path target = link_target(path);
    const std::wstring name = target.filename().native();
    std::vector<fs::path> leftovers;
    std::error_code code;
    for (fs::directory_iterator it(target.parent_path(), code), end; !code && it != end; it.increment(code)) {
        std::error_code ignored;
        if (is_leftover_of(it->path().filename().native(), name) && fs::is_regular_file(it->symlink_status(ignored)))
            leftovers.push_back(it->path());
    }
    // With no file in place, a save stopped after ReplaceFileW had already let go of the
    // old file (1176, 1177): the newest leftover is the last text saved. Had the save
    // been cut short while writing instead, the loader keeps that text aside as unusable.
    std::error_code ignored;
    if (!leftovers.empty() && !fs::exists(fs::symlink_status(target, ignored))) {
        const auto newest = std::max_element(leftovers.begin(), leftovers.end(), [](const auto& a, const auto& b) {
            std::error_code unknown;
            return fs::last_write_time(a, unknown) < fs::last_write_time(b, unknown);
        });
        if (system_file_calls().move(newest->native(), target.native()) == ERROR_SUCCESS) leftovers.erase(newest);
    }
    for (const fs::path& leftover : leftovers) fs::remove(leftover, ignored);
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
