// The installed Evergreen runtime, found without its loader. Its version is registered
// under the runtime's client id ("pv"), per machine or per user; its folder under the
// same id's client state ("EBWebView"), else the default folder for that version. The
// runtime's client DLL there makes the environment through an entry point that is not
// publicly documented; anything about it that is not as expected counts as no runtime.
// A fixed-version runtime, in the folder the documented environment variable names, is
// started through the same entry point.
#include <array>
#include <system_error>

#include "platform/win32/text.hpp"
#include "platform/win32/webview2/runtime.hpp"

namespace nimbrel::platform::win32::webview2 {

namespace {

constexpr const wchar_t* runtime_id = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* client_dll = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr int installed_runtime_kind = 0;
constexpr int fixed_runtime_kind = 1;

std::wstring read_text(HKEY root, REGSAM view, const std::wstring& key, const wchar_t* name)
{
    OwnedKey opened;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.out()) != ERROR_SUCCESS) return {};
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(opened.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    text.resize(::wcsnlen(text.c_str(), text.size()));
    return text;
}

std::filesystem::path known_folder_of(const wchar_t* variable)
{
    std::array<wchar_t, MAX_PATH> buffer{};
    const DWORD length = ::GetEnvironmentVariableW(variable, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

// The runtime's client DLL in `folder`: an error that says what is wrong when it is
// missing or not a runtime's.
Result<Runtime> load_client(const std::filesystem::path& folder, int kind, const std::string& what)
{
    const std::filesystem::path dll = folder / client_dll;
    std::error_code failure;
    if (!std::filesystem::is_regular_file(dll, failure))
        return error(ErrorKind::failed, what + ", but " + path_text(dll) + " is missing");
    Module module(::LoadLibraryW(dll.c_str()));
    if (!module) return error(ErrorKind::failed, path_text(dll) + " could not be loaded: " + last_error_text());
    const auto create = reinterpret_cast<CreateEnvironmentInternal>(
        reinterpret_cast<void*>(::GetProcAddress(module.get(), "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) return error(ErrorKind::failed, path_text(dll) + " is not a runtime this program knows how to start");
    Runtime runtime;
    runtime.module = std::move(module);
    runtime.description = path_text(dll);
    runtime.start = [create, kind](const wchar_t* user_data,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
        // Join a browser already running on the same user data, as the loader does.
        return create(true, kind, user_data, nullptr, done);
    };
    return runtime;
}

struct Place {
    HKEY root;
    REGSAM view;
    const wchar_t* default_parent;  // the environment variable of the default install folder
};

}  // namespace

Result<Runtime> find_fixed_runtime()
{
    const auto folder = known_folder_of(fixed_runtime_variable);
    if (folder.empty()) return error(ErrorKind::not_found, "no fixed runtime named");
    return load_client(folder, fixed_runtime_kind,
                       narrow(fixed_runtime_variable) + " names " + path_text(folder) + " as the runtime's folder");
}

Result<Runtime> find_installed_runtime()
{
    // Per machine (the 32-bit registry view first, where the installer writes), then per user.
    const std::array<Place, 3> places{{
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, L"ProgramFiles(x86)"},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"ProgramFiles"},
        {HKEY_CURRENT_USER, 0, L"LOCALAPPDATA"},
    }};
    std::string broken;
    for (const Place& place : places) {
        const std::wstring version = read_text(
            place.root, place.view, std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + runtime_id, L"pv");
        if (version.empty() || version == L"0.0.0.0") continue;
        std::filesystem::path folder(
            read_text(place.root, place.view,
                      std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + runtime_id, L"EBWebView"));
        if (folder.empty()) {
            const auto parent = known_folder_of(place.default_parent);
            if (parent.empty()) continue;
            folder = parent / L"Microsoft\\EdgeWebView\\Application" / version;
        }
        auto runtime = load_client(folder, installed_runtime_kind, "the runtime " + narrow(version) + " is registered");
        if (runtime) return runtime;
        broken = runtime.error();
    }
    if (!broken.empty()) return error(ErrorKind::failed, broken);
    return error(ErrorKind::not_found, "no runtime registered for this user or this computer");
}

}  // namespace nimbrel::platform::win32::webview2
