// The open dialog. It runs from the message loop rather than inside choose_files, so the
// answer comes later, as the port promises, and the command that asked has returned.
// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <shobjidl.h>

#include "platform/win32/com.hpp"
#include "platform/win32/desktop/native.hpp"
#include "platform/win32/text.hpp"
#include "port/window_errors.hpp"

namespace nimbrel::platform::win32 {

namespace {

Error com_error(HRESULT result)
{
    return error(ErrorKind::os, hresult_text(result));
}

// Blocks until the user closes the dialog: Show runs its own message loop, so other window
// messages are handled meanwhile. A cancelled dialog gives an empty list; only a failed call gives
// an error.
Result<std::vector<std::string>> show_dialog(HWND owner, const FileDialogOptions& options)
{
    NIMBREL_CHECK(ensure_com());
    ComPtr<IFileOpenDialog> dialog;
    HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                        reinterpret_cast<void**>(dialog.out()));
    if (FAILED(result)) return com_error(result);
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    // Added to the flags the dialog already has, so its defaults stay. FOS_FORCEFILESYSTEM keeps
    // out items without a file system path, which the reading of SIGDN_FILESYSPATH below relies
    // on.
    flags |= FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    if (options.multiple) flags |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(flags);
    if (!options.title.empty()) dialog->SetTitle(widen(options.title).c_str());
    if (!options.accept_label.empty()) dialog->SetOkButtonLabel(widen(options.accept_label).c_str());
    if (!options.start_folder.empty()) {
        ComPtr<IShellItem> folder;
        // A start folder that cannot be resolved is passed over, and the dialog opens where it
        // would have without one.
        if (SUCCEEDED(::SHCreateItemFromParsingName(options.start_folder.c_str(), nullptr, IID_PPV_ARGS(folder.out()))))
            dialog->SetFolder(folder.get());
    }

    // Names and patterns live until the dialog is shown.
    std::vector<std::wstring> names, patterns;
    // Extensions come without a dot: "png" and "jpg" make "*.png;*.jpg".
    for (const auto& filter : options.filters) {
        std::wstring pattern;
        for (const auto& extension : filter.extensions) {
            if (!pattern.empty()) pattern += L';';
            pattern += L"*." + widen(extension);
        }
        // Skipped before either push, so names[i] and patterns[i] stay a pair.
        if (pattern.empty()) continue;
        names.push_back(widen(filter.name));
        patterns.push_back(std::move(pattern));
    }
    // Built only once both vectors are complete: the specs hold bare pointers into their strings,
    // and a vector that grows may move short strings along with their characters.
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < names.size(); ++i) specs.push_back({names[i].c_str(), patterns[i].c_str()});
    if (!specs.empty()) dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());

    result = dialog->Show(owner);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::vector<std::string>();
    if (FAILED(result)) return com_error(result);
    ComPtr<IShellItemArray> items;
    result = dialog->GetResults(items.out());
    if (FAILED(result)) return com_error(result);
    DWORD count = 0;
    items->GetCount(&count);
    std::vector<std::string> chosen;
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        // An item that cannot be read is left out, so the list may be shorter than the selection.
        if (FAILED(items->GetItemAt(i, item.out()))) continue;
        CoTaskString path;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, path.out()))) chosen.push_back(narrow(path.get()));
    }
    return chosen;
}

}  // namespace

void Win32Desktop::choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done)
{
    if (auto found = m->windows.get(label); !found) return done(std::move(found).take_error());
    const int id = m->next_dialog++;
    // The message carries only a number, so the request waits in the map under its id until
    // run_file_dialog takes it out.
    m->dialogs.emplace(id, PendingDialog{std::string(label), options, std::move(done)});
    ::PostMessageW(m->control.get(), file_dialog_message, static_cast<WPARAM>(id), 0);
}

void Win32Desktop::Native::run_file_dialog(int id)
{
    auto it = dialogs.find(id);
    if (it == dialogs.end()) return;
    // Taken out of the map before the dialog shows, since messages handled meanwhile, or the
    // callback itself, may add further requests.
    PendingDialog pending = std::move(it->second);
    dialogs.erase(it);
    // Looked up again by label, as the window may have closed since the request was posted. The
    // entry is not touched once the dialog is up, because it may go away during it.
    WindowEntry* owner = windows.find(pending.label);
    if (!owner) return pending.done(missing_window(pending.label));
    pending.done(show_dialog(owner->window.get(), pending.options));
}

}  // namespace nimbrel::platform::win32
