// The program on a Windows desktop: one copy per user, the host on Win32 windows with a
// web view each, run until the tray's Quit.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/host.hpp"
#include "host/startup.hpp"
#include "platform/win32/desktop/single_instance.hpp"
#include "platform/win32/desktop/win32_desktop.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/page_view.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/win32_services.hpp"

using namespace nimbrel;
using namespace nimbrel::platform::win32;

namespace {

struct OleScope {
    HRESULT joined = ::OleInitialize(nullptr);
    ~OleScope()
    {
        if (SUCCEEDED(joined)) ::OleUninitialize();
    }
};

int fail(const std::string& reason)
{
    const std::string line = "error while running Nimbrel: " + reason + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return 1;
}

std::filesystem::path program_folder()
{
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);
    }
    return std::filesystem::path(program).parent_path();
}

// The web view's own data is the machine's, not the user's roaming profile.
Result<std::filesystem::path> page_view_data_folder()
{
    CoTaskString folder;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, folder.out());
    if (FAILED(result)) return error(ErrorKind::os, hresult_text(result));
    return std::filesystem::path(folder.get()) / L"Nimbrel" / L"WebView2";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    OleScope ole;
    if (FAILED(ole.joined)) return fail(hresult_text(ole.joined));

    auto name = instance_name();
    if (!name) return fail(name.error());
    auto claim = claim_instance(*name);
    if (!claim) return fail(claim.error());
    if (claim->handed_over) return 0;

    // Before the configuration: without a web view the program stops and writes nothing.
    auto data_folder = page_view_data_folder();
    if (!data_folder) return fail(data_folder.error());
    auto views = open_page_views(program_folder(), *data_folder);
    if (!views) {
        // What is missing and where to get it, where the user looks; then the same text
        // on standard error for whoever started the program from a console.
        show_page_view_failure(views.error());
        return fail(views.error());
    }

    Win32Services services;
    auto loaded = host::load_startup_config(services);
    if (!loaded) return fail(loaded.error());

    Win32Desktop desktop(**views, *name);
    state::AppState state(std::move(loaded->config), std::move(loaded->set_aside));
    host::Host host(state, desktop, services);
    desktop.set_events(host);
    if (auto started = host.start(loaded->first_run); !started) return fail(started.error());
    return desktop.run();
}
