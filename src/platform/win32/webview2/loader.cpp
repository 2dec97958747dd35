// A WebView2Loader.dll beside the program: its public entry point finds the runtime.
#include <system_error>

#include "platform/win32/text.hpp"
#include "platform/win32/webview2/runtime.hpp"

namespace nimbrel::platform::win32::webview2 {

Result<Runtime> find_loader(const std::filesystem::path& program_folder)
{
    const std::filesystem::path path = program_folder / loader_name;
    std::error_code failure;
    if (program_folder.empty() || !std::filesystem::is_regular_file(path, failure))
        return error(ErrorKind::not_found, "no " + path_text(path));
    // A full path, so no other copy on the search path is taken instead.
    Module module(::LoadLibraryW(path.c_str()));
    if (!module) return error(ErrorKind::failed, path_text(path) + " could not be loaded: " + last_error_text());
    const auto create = reinterpret_cast<CreateEnvironmentWithOptions>(
        reinterpret_cast<void*>(::GetProcAddress(module.get(), "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create) return error(ErrorKind::failed, path_text(path) + " has no CreateCoreWebView2EnvironmentWithOptions");
    Runtime runtime;
    runtime.module = std::move(module);
    runtime.description = path_text(path);
    runtime.start = [create](const wchar_t* user_data,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
        // No browser folder: the loader picks the installed runtime itself.
        return create(nullptr, user_data, nullptr, done);
    };
    return runtime;
}

}  // namespace nimbrel::platform::win32::webview2
