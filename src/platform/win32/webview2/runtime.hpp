#pragma once

// Where the web view runtime comes from: a loader DLL beside the program, else the
// installed runtime's own client DLL. Either way the result is a loaded module and a
// way to start making the environment.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/win32/handle.hpp"
#include "platform/win32/webview2/interfaces.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::win32::webview2 {

inline void free_library(HMODULE module)
{
    ::FreeLibrary(module);
}
using Module = Handle<HMODULE, &free_library>;

struct Runtime {
    Module module;
    std::string description;  // where it was found, for error texts
    // Starts making the environment; the handler hears how it went, later.
    std::function<HRESULT(const wchar_t* user_data_folder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler)>
        start;
};

// The loader file name looked for beside the program.
inline constexpr const wchar_t* loader_name = L"WebView2Loader.dll";
// Where the user is sent when there is no runtime.
inline constexpr const char* runtime_download = "https://developer.microsoft.com/microsoft-edge/webview2/";

// The loader beside the program: not_found when there is none, another error when
// there is one that cannot be used.
Result<Runtime> find_loader(const std::filesystem::path& program_folder);

// The installed runtime, per machine or per user: not_found when none is registered,
// another error when one is registered but cannot be used.
Result<Runtime> find_installed_runtime();

// The text shown when no runtime can be used; `detail` says what was found wrong.
std::string missing_runtime_text(const std::string& detail);

}  // namespace nimbrel::platform::win32::webview2
