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
// The oldest runtime with every interface the program uses: the one that SDK
// 1.0.1774.30 asks for, which brought the files a page posts (AdditionalObjects).
inline constexpr const char* oldest_runtime = "113.0.1774.30";
// Names a fixed-version runtime's folder, as Microsoft's loader reads it.
inline constexpr const wchar_t* fixed_runtime_variable = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// The loader beside the program: not_found when there is none, another error when
// there is one that cannot be used.
Result<Runtime> find_loader(const std::filesystem::path& program_folder);

// A fixed-version runtime in the folder the environment variable names: not_found when
// the variable is not set, another error when its folder holds no usable runtime.
Result<Runtime> find_fixed_runtime();

// The installed runtime, per machine or per user: not_found when none is registered,
// another error when one is registered but cannot be used.
Result<Runtime> find_installed_runtime();

// The texts shown when no runtime can be used; `detail` says what was found wrong:
// none is installed, one is but failed to start twice, or one is older than the oldest
// the program can use.
std::string missing_runtime_text(const std::string& detail);
std::string failed_runtime_text(const std::string& detail);
std::string outdated_runtime_text(const std::string& version);

}  // namespace nimbrel::platform::win32::webview2
