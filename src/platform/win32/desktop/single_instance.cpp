/*
 * Decides whether this start becomes the running copy or passes its request to one that already
 * runs. The user's SID gives one name, used both for a mutex and for the window class a later
 * start looks up. The request travels as WM_COPYDATA bytes, and the reply comes back packed into
 * the message's LRESULT. The writing and reading halves of both encodings stand side by side here
 * and must change together.
 */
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
    // The first call only reports the size needed; a size still zero means that it failed for
    // another reason.
    std::vector<std::byte> buffer(size);
    if (!size || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return os_failure(::GetLastError());
    // The SID pointer leads into `buffer`, which must therefore outlive the conversion to text.
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    LocalString sid;
    if (!::ConvertSidToStringSidW(user->User.Sid, sid.out())) return os_failure(::GetLastError());
    return L"Nimbrel." + std::wstring(sid.get());
}

namespace {

// Answers WM_COPYDATA gives: TRUE for done, past it a refusal's kind.
constexpr LRESULT refusal_answers = 0x100;

}  // namespace

LRESULT hand_over_answer(const Result<void>& answer)
{
    // The offset keeps a refusal apart from TRUE (1) and from the 0 of a window that did not
    // handle the message: a kind of value 3 travels as 0x103.
    return answer ? TRUE : refusal_answers + static_cast<LRESULT>(answer.kind());
}

Result<void> read_hand_over_answer(LRESULT answer)
{
    if (answer == TRUE) return success();
    // Only the kinds listed here come back as themselves; any other answer, 0 included, turns into
    // `failed`.
    for (auto kind : {ErrorKind::not_found, ErrorKind::already_exists, ErrorKind::invalid_argument})
        if (answer == refusal_answers + static_cast<LRESULT>(kind)) return error(kind, "the running copy refused");
    return error(ErrorKind::failed, "the running copy did not answer");
}

Result<void> hand_over_to(HWND running, const HandOverRequest& request)
{
    // Four bytes of kind, then the hub's bytes without a terminator: "mail" makes cbData 8.
    std::string data(sizeof(DWORD), '\0');
    const DWORD kind = static_cast<DWORD>(request.kind);
    std::memcpy(data.data(), &kind, sizeof kind);
    if (request.kind == HandOver::open_hub) data += request.hub;
    COPYDATASTRUCT copy{second_start_tag, static_cast<DWORD>(data.size()), data.data()};
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 5000,
                               &answer))
        return error(ErrorKind::failed, "the running copy did not answer");
    return read_hand_over_answer(static_cast<LRESULT>(answer));
}

Result<InstanceClaim> claim_instance(const std::wstring& name, std::chrono::milliseconds patience,
                                     const HandOverRequest& request)
{
    // Local\: one session's copy; another user, or the same user in another session, runs
    // a copy of their own.
    const std::wstring mutex_name = L"Local\\" + name;
    InstanceClaim claim;
    claim.mutex = OwnedHandle(::CreateMutexW(nullptr, FALSE, mutex_name.c_str()));
    const DWORD created = ::GetLastError();
    if (!claim.mutex) return os_failure(created);
    // An existing mutex still yields a valid handle, so only the error code tells a first start
    // from a later one.
    if (created != ERROR_ALREADY_EXISTS) return claim;

    // Keeping this handle would keep the name taken after the running copy ends.
    claim.mutex.reset();
    claim.handed_over = true;
    // The running copy may still be starting: its window comes after its mutex.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (HWND running = ::FindWindowW(name.c_str(), nullptr)) {
            // That copy is to bring its settings window or a pie forward, which Windows
            // allows only a process the user is working with to do.
            DWORD process = 0;
            ::GetWindowThreadProcessId(running, &process);
            if (request.kind != HandOver::quit) ::AllowSetForegroundWindow(process);
            // Opened before the request is sent, since a copy told to quit may be gone afterwards.
            claim.running = OwnedHandle(::OpenProcess(SYNCHRONIZE, FALSE, process));
            claim.answer = hand_over_to(running, request);
            return claim;
        }
        // Checked after the search, so even zero patience looks once.
        if (std::chrono::steady_clock::now() >= deadline) return claim;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

HandOverRequest hand_over_request(const COPYDATASTRUCT& data)
{
    DWORD kind = 0;
    if (data.cbData < sizeof kind || !data.lpData) return {};
    std::memcpy(&kind, data.lpData, sizeof kind);
    // Quit must be exactly four bytes; with anything trailing it falls through to the settings
    // request.
    if (kind == static_cast<DWORD>(HandOver::quit) && data.cbData == sizeof kind) return {HandOver::quit, {}};
    if (kind != static_cast<DWORD>(HandOver::open_hub)) return {};
    // Cannot wrap below zero, as shorter data has already returned.
    const std::size_t length = data.cbData - sizeof kind;
    if (length > max_asked_hub_bytes) return {HandOver::open_hub, {}};
    return {HandOver::open_hub, std::string(static_cast<const char*>(data.lpData) + sizeof kind, length)};
}

}  // namespace nimbrel::platform::win32
