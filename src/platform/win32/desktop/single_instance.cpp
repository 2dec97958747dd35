#include "platform/win32/desktop/single_instance.hpp"

#include <sddl.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/win32/text.hpp"

namespace nimbrel::platform::win32 {

namespace {

void free_local(void* memory)
{
    ::LocalFree(memory);
}
using LocalString = Handle<wchar_t*, &free_local>;

Error os_failure(DWORD code)
{
    return Error{error_text(code), ErrorKind::os, static_cast<int>(code)};
}

}  // namespace

Result<std::wstring> instance_name()
{
    OwnedHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.out())) return os_failure(::GetLastError());
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (!size || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return os_failure(::GetLastError());
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LocalString sid;
    if (!::ConvertSidToStringSidW(user->User.Sid, sid.out())) return os_failure(::GetLastError());
    return L"Nimbrel." + std::wstring(sid.get());
}

Result<InstanceClaim> claim_instance(const std::wstring& name, std::chrono::milliseconds patience, HandOver request)
{
    // Local\: one session's copy; another user, or the same user in another session, runs
    // a copy of their own.
    const std::wstring mutex_name = L"Local\\" + name;
    InstanceClaim claim;
    claim.mutex = OwnedHandle(::CreateMutexW(nullptr, FALSE, mutex_name.c_str()));
    const DWORD created = ::GetLastError();
    if (!claim.mutex) return os_failure(created);
    if (created != ERROR_ALREADY_EXISTS) return claim;

    claim.mutex.reset();
    claim.handed_over = true;
    // The running copy may still be starting: its window comes after its mutex.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (HWND running = ::FindWindowW(name.c_str(), nullptr)) {
            // That copy is to bring its settings window forward, which Windows allows only
            // a process the user is working with to do.
            DWORD process = 0;
            ::GetWindowThreadProcessId(running, &process);
            if (request == HandOver::show_settings) ::AllowSetForegroundWindow(process);
            claim.running = OwnedHandle(::OpenProcess(SYNCHRONIZE, FALSE, process));
            COPYDATASTRUCT data{second_start_tag, sizeof request, &request};
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000,
                                  &answer);
            return claim;
        }
        if (std::chrono::steady_clock::now() >= deadline) return claim;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

HandOver hand_over_request(const COPYDATASTRUCT& data)
{
    HandOver request = HandOver::show_settings;
    if (data.cbData == sizeof request && data.lpData) std::memcpy(&request, data.lpData, sizeof request);
    return request == HandOver::quit ? HandOver::quit : HandOver::show_settings;
}

}  // namespace nimbrel::platform::win32
