#pragma once

// One running copy per user. The first start holds a named mutex whose name carries the
// user's SID; a later start finds the running copy's hidden window, whose class carries
// the same name, and asks it to show itself, or to end (`nimbrel.exe --quit`, which an
// installer uses before it replaces the program).

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/win32/handle.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::win32 {

// "Nimbrel." followed by the current user's SID in its text form.
Result<std::wstring> instance_name();

// What a later start asks of the running copy.
enum class HandOver : DWORD { show_settings = 0, quit = 1 };

struct InstanceClaim {
    OwnedHandle mutex;         // held by the first start for as long as it runs
    bool handed_over = false;  // another copy runs and was told of this start
    OwnedHandle running;       // that copy's process, to wait for (when it could be opened)
};

// Claims the program for this user under `name`. A later start hands `request` over to
// the copy that holds it, waiting up to `patience` for that copy's window to appear.
Result<InstanceClaim> claim_instance(const std::wstring& name,
                                     std::chrono::milliseconds patience = std::chrono::seconds(10),
                                     HandOver request = HandOver::show_settings);

// What the hand-over's data says was asked; a start of another version that sends
// nothing, or something unknown, asks for the settings window.
HandOver hand_over_request(const COPYDATASTRUCT& data);

// What a hand-over carries in WM_COPYDATA, so that no stray copy of data is taken for one.
inline constexpr ULONG_PTR second_start_tag = 0x4e696d62;  // "Nimb"

}  // namespace nimbrel::platform::win32
