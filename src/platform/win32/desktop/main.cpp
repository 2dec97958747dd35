// The program on a Windows desktop: one copy per user, the host on Win32 windows with a
// web view each, run until the tray's Quit.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/asked_hub.hpp"
#include "host/host.hpp"
#include "host/startup.hpp"
#include "platform/win32/compiled_catalogue.hpp"
#include "platform/win32/desktop/single_instance.hpp"
#include "platform/win32/desktop/win32_desktop.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/page_view.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/ui_language.hpp"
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

void free_local(wchar_t** memory)
{
    ::LocalFree(memory);
}
using LocalArguments = Handle<wchar_t**, &free_local>;

// `nimbrel.exe --quit` ends the running copy instead of starting one: an installer
// replacing or removing the program asks for it. `nimbrel.exe --open-hub NAME-OR-ID`
// (or `--open-hub=NAME-OR-ID`) opens that hub's pie, in the running copy or, with none,
// in this one once it stands. Other arguments are ignored.
HandOverRequest asked_of_running_copy()
{
    int count = 0;
    const LocalArguments arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
    constexpr std::wstring_view open_hub = L"--open-hub";
    for (int i = 1; arguments && i < count; ++i) {
        const std::wstring_view argument = arguments.get()[i];
        if (argument == L"--quit") return {HandOver::quit, {}};
        if (argument == open_hub && i + 1 < count) return {HandOver::open_hub, narrow(arguments.get()[i + 1])};
        if (argument.starts_with(open_hub) && argument.size() > open_hub.size() && argument[open_hub.size()] == L'=')
            return {HandOver::open_hub, narrow(argument.substr(open_hub.size() + 1))};
    }
    return {};
}

// How long --quit waits for the running copy to end; it ends within a message loop's turn.
constexpr DWORD quit_patience_ms = 20'000;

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
    // Every text in the user's display language, English where it has no catalogue.
    use_catalogue(platform::compiled_catalogue(user_ui_locale()));
    OleScope ole;
    if (FAILED(ole.joined)) return fail(hresult_text(ole.joined));

    auto name = instance_name();
    if (!name) return fail(name.error());
    const HandOverRequest request = asked_of_running_copy();
    auto claim = claim_instance(*name, std::chrono::seconds(10), request);
    if (!claim) return fail(claim.error());
    if (request.kind == HandOver::open_hub && claim->handed_over && !claim->answer) {
        // The running copy changed nothing; it says only why, the text is ours.
        const std::string line = "nimbrel: " + host::asked_hub_refusal(claim->answer.kind(), request.hub) + "\n";
        std::fputs(line.c_str(), stderr);
        return 1;
    }
    if (request.kind == HandOver::quit) {
        // No copy running: nothing to end, and nothing is started.
        if (!claim->handed_over) return 0;
        // 0 only once the copy has ended, so an installer can replace its files next.
        if (!claim->running) return 1;
        return ::WaitForSingleObject(claim->running.get(), quit_patience_ms) == WAIT_OBJECT_0 ? 0 : 1;
    }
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
    // No copy was running to ask: this one asks itself, by the same message, once it stands.
    if (request.kind == HandOver::open_hub) {
        HWND own = ::FindWindowW(name->c_str(), nullptr);
        const auto opened = own ? hand_over_to(own, request) : Result<void>(error("no window to open it in"));
        if (!opened) {
            const std::string line =
                "nimbrel: " + host::asked_hub_refusal(opened.kind(), request.hub) + "; Nimbrel runs on without it\n";
            std::fputs(line.c_str(), stderr);
        }
    }
    return desktop.run();
}
