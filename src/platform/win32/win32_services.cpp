#include "platform/win32/win32_services.hpp"

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <bcrypt.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include "platform/win32/com.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/text.hpp"
#include "support/texts.hpp"

namespace nimbrel::platform::win32 {

Result<std::filesystem::path> Win32Services::user_data_root()
{
    CoTaskString folder;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, folder.out());
    if (FAILED(result) || !folder) return error(tr("Could not resolve AppData"));
    return std::filesystem::path(folder.get());
}

Result<void> Win32Services::random_bytes(std::span<std::uint8_t> out)
{
    // The system's preferred generator, a buffer of at most 4 GiB at a time.
    while (!out.empty()) {
        // One pass takes at most 1 GiB, so the length always fits a ULONG: 2.5 GiB goes in passes
        // of 1, 1 and 0.5. An empty span makes no call and succeeds.
        const ULONG chunk = out.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(out.size());
        const NTSTATUS status = ::BCryptGenRandom(nullptr, out.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // The generator answers with an NTSTATUS, which is numbered differently from Win32 errors,
        // so it is translated first. On failure, chunks from earlier passes stay filled.
        if (!BCRYPT_SUCCESS(status)) return error(error_text(::RtlNtStatusToDosError(status)));
        out = out.subspan(chunk);
    }
    return success();
}

// Expects only failure answers, 32 or less. The shell's own codes have no matching Win32 text: 31,
// no association, becomes ERROR_NO_ASSOCIATION.
DWORD shell_execute_error(INT_PTR answer)
{
    switch (answer) {
        case 0:
            return ERROR_OUTOFMEMORY;
        case SE_ERR_FNF:
            return ERROR_FILE_NOT_FOUND;
        case SE_ERR_PNF:
            return ERROR_PATH_NOT_FOUND;
        case SE_ERR_ACCESSDENIED:
            return ERROR_ACCESS_DENIED;
        case SE_ERR_OOM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ERROR_BAD_FORMAT:
            return ERROR_BAD_FORMAT;
        case SE_ERR_SHARE:
            return ERROR_SHARING_VIOLATION;
        case SE_ERR_ASSOCINCOMPLETE:
        case SE_ERR_NOASSOC:
            return ERROR_NO_ASSOCIATION;
        case SE_ERR_DDETIMEOUT:
        case SE_ERR_DDEFAIL:
        case SE_ERR_DDEBUSY:
            return ERROR_DDE_FAIL;
        case SE_ERR_DLLNOTFOUND:
            return ERROR_DLL_NOT_FOUND;
        default:
            return static_cast<DWORD>(answer);
    }
}

namespace {

Result<void> shell_open(const std::wstring& target)
{
    // The shell may hand the file to a handler that uses COM on this thread.
    NIMBREL_CHECK(ensure_com());
    // Windows lets a program come to the front only when the process that has the
    // foreground hands it on; without this, what the user opened from a pie may open
    // behind other windows with a flashing taskbar button.
    ::AllowSetForegroundWindow(ASFW_ANY);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The process, to hand it the foreground by name too; no asynchronous start, since
    // the calling thread may end before the shell is done.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        const auto answer = reinterpret_cast<INT_PTR>(info.hInstApp);
        const DWORD code = answer > 0 && answer <= 32 ? shell_execute_error(answer) : ::GetLastError();
        return error(error_text(code));
    }
    if (info.hProcess) {
        const OwnedHandle process(info.hProcess);
        ::AllowSetForegroundWindow(::GetProcessId(process.get()));
    }
    return success();
}

}  // namespace

Result<void> Win32Services::launch(std::string_view path)
{
    if (path.empty()) return error(error_text(ERROR_FILE_NOT_FOUND));
    return shell_open(widen(path));
}

Result<void> Win32Services::open_folder(const std::filesystem::path& folder)
{
    return shell_open(folder.native());
}

}  // namespace nimbrel::platform::win32
