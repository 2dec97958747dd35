/*
 * Reads, writes and deletes one named value under the current user's Run key, whose commands
 * Windows starts at sign-in. Each operation opens the key afresh with only the access it needs and
 * lets the owning handle close it on return. Windows error codes become readable error results,
 * while a value that does not exist counts as a normal outcome for both reading and removing.
 */
#include "platform/win32/run_at_sign_in.hpp"

#include <windows.h>

#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"

namespace nimbrel::platform::win32 {
namespace {

// RegCreateKeyExW opens the key or creates it when absent, so even a read does not fail just
// because the key is missing.
Result<OwnedKey> open_run_key(REGSAM access)
{
    OwnedKey key;
    const LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, std::wstring(run_key_path).c_str(), 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, access, nullptr, key.out(), nullptr);
    if (status != ERROR_SUCCESS) return error(error_text(static_cast<DWORD>(status)));
    return key;
}

}  // namespace

std::wstring run_command(const std::filesystem::path& program)
{
    return L"\"" + program.native() + L"\"";
}

Result<std::optional<std::wstring>> read_run_value(std::wstring_view name)
{
    NIMBREL_TRY(key, open_run_key(KEY_QUERY_VALUE));
    const std::wstring value_name(name);
    DWORD bytes = 0;
    // The first call asks only for the size. RRF_NOEXPAND leaves references such as %NAME% in the
    // text as stored.
    LSTATUS status = ::RegGetValueW(key.get(), nullptr, value_name.c_str(),
                                    RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) return std::optional<std::wstring>();
    if (status != ERROR_SUCCESS) return error(error_text(static_cast<DWORD>(status)));
    // One character more than reported, and the byte count is restated to match. A value that
    // outgrows this buffer between the two calls makes the second one fail rather than return cut
    // text.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = ::RegGetValueW(key.get(), nullptr, value_name.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                            nullptr, text.data(), &bytes);
    if (status != ERROR_SUCCESS) return error(error_text(static_cast<DWORD>(status)));
    // RegGetValueW counts the terminating zero it guarantees.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return std::optional<std::wstring>(std::move(text));
}

Result<void> write_run_value(const std::filesystem::path& program, std::wstring_view name)
{
    NIMBREL_TRY(key, open_run_key(KEY_SET_VALUE));
    const std::wstring command = run_command(program);
    // The size is in bytes and includes the terminating zero: C:\a.exe in quotes is 10 characters,
    // so (10 + 1) * 2 = 22.
    const LSTATUS status = ::RegSetValueExW(key.get(), std::wstring(name).c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(command.c_str()),
                                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) return error(error_text(static_cast<DWORD>(status)));
    return success();
}

Result<void> remove_run_value(std::wstring_view name)
{
    NIMBREL_TRY(key, open_run_key(KEY_SET_VALUE));
    const LSTATUS status = ::RegDeleteValueW(key.get(), std::wstring(name).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return error(error_text(static_cast<DWORD>(status)));
    return success();
}

}  // namespace nimbrel::platform::win32
