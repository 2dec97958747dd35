#pragma once

// One running copy per user. The first start holds a named mutex whose name carries the
// user's SID; a later start finds the running copy's hidden window, whose class carries
// the same name, and asks it to show itself, to open a hub's pie (`nimbrel.exe
// --open-hub NAME-OR-ID`), or to end (`nimbrel.exe --quit`, which an installer uses
// before it replaces the program).

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/win32/handle.hpp"
#include "port/port.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::win32 {

// "Nimbrel." followed by the current user's SID in its text form.
Result<std::wstring> instance_name();

// What a later start asks of the running copy.
enum class HandOver : DWORD { show_settings = 0, quit = 1, open_hub = 2 };

// The request and, for open_hub, the hub as the user named it (UTF-8, data only).
struct HandOverRequest {
    HandOver kind = HandOver::show_settings;
    std::string hub;
};

struct InstanceClaim {
    OwnedHandle mutex;         // held by the first start for as long as it runs
    bool handed_over = false;  // another copy runs and was told of this start
    Result<void> answer;       // what it answered: a refusal carries its kind (the text is the core's)
    OwnedHandle running;       // that copy's process, to wait for (when it could be opened)
};

// Claims the program for this user under `name`. A later start hands `request` over to
// the copy that holds it, waiting up to `patience` for that copy's window to appear.
Result<InstanceClaim> claim_instance(const std::wstring& name,
                                     std::chrono::milliseconds patience = std::chrono::seconds(10),
                                     const HandOverRequest& request = {});

// Sends `request` to a running copy's window and answers what it said.
Result<void> hand_over_to(HWND running, const HandOverRequest& request);

// What the hand-over's data says was asked: a kind, then the hub's name for open_hub.
// A start of another version that sends nothing, or something unknown, asks for the
// settings window; a hub's name past max_asked_hub_bytes arrives empty, which no hub
// is named.
HandOverRequest hand_over_request(const COPYDATASTRUCT& data);

// The running copy's answer as WM_COPYDATA returns it, and back.
LRESULT hand_over_answer(const Result<void>& answer);
Result<void> read_hand_over_answer(LRESULT answer);

// What a hand-over carries in WM_COPYDATA, so that no stray copy of data is taken for one.
inline constexpr ULONG_PTR second_start_tag = 0x4e696d62;  // "Nimb"

}  // namespace nimbrel::platform::win32
