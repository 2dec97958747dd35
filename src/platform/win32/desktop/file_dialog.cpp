// The open and save dialogs. They run from the message loop rather than inside choose_files, so the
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

// Names and patterns for a dialog's types; `specs` points into the other two, which
// live as long as it does.
struct FileTypes {
    // COMDLG_FILTERSPEC holds bare pointers, so these strings must stay unchanged and in place for
    // as long as `specs` is in use.
    std::vector<std::wstring> names, patterns;
    std::vector<COMDLG_FILTERSPEC> specs;

    // Joins each filter's extensions into one pattern: {"png", "jpg"} becomes "*.png;*.jpg".
    explicit FileTypes(const std::vector<FileFilter>& filters)
    {
        for (const auto& filter : filters) {
            std::wstring pattern;
            for (const auto& extension : filter.extensions) {
                if (!pattern.empty()) pattern += L';';
                pattern += L"*." + widen(extension);
            }
            // A filter without extensions is left out whole, name included, so `names` and
            // `patterns` keep equal lengths and index i pairs them.
            if (pattern.empty()) continue;
            names.push_back(widen(filter.name));
            patterns.push_back(std::move(pattern));
        }
        // Runs only after both vectors have stopped growing: a later push_back could move the
        // strings, and a short one carries its characters inside itself, so pointers taken earlier
        // would dangle.
        for (std::size_t i = 0; i < names.size(); ++i) specs.push_back({names[i].c_str(), patterns[i].c_str()});
    }
    // A copy's `specs` would still point into the strings of the object it was copied from.
    FileTypes(const FileTypes&) = delete;
    FileTypes& operator=(const FileTypes&) = delete;
};

// Best effort: with an empty path, or one the shell cannot resolve, the dialog opens in the folder
// it picks itself.
void start_in(IFileDialog& dialog, const std::filesystem::path& start_folder)
{
    if (start_folder.empty()) return;
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(::SHCreateItemFromParsingName(start_folder.c_str(), nullptr, IID_PPV_ARGS(folder.out()))))
        dialog.SetFolder(folder.get());
}

// Blocks until the user closes the dialog. Success holds one path, or an empty list after a
// cancel; an error means that a COM step failed.
Result<std::vector<std::string>> show_save_dialog(HWND owner, const SaveDialogOptions& options)
{
    NIMBREL_CHECK(ensure_com());
    ComPtr<IFileSaveDialog> dialog;
    HRESULT result = ::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                        reinterpret_cast<void**>(dialog.out()));
    if (FAILED(result)) return com_error(result);
    // Reads the dialog's default options first, so that the flags below are added to them rather
    // than replacing them.
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    // A taken name is overwritten only once the user says so.
    flags |= FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOREADONLYRETURN;
    dialog->SetOptions(flags);
    if (!options.title.empty()) dialog->SetTitle(widen(options.title).c_str());
    if (!options.accept_label.empty()) dialog->SetOkButtonLabel(widen(options.accept_label).c_str());
    if (!options.suggested_name.empty()) dialog->SetFileName(widen(options.suggested_name).c_str());
    start_in(*dialog.get(), options.start_folder);
    // A named local, not a temporary, so the strings behind the specs last until the dialog has
    // closed.
    const FileTypes types(options.filters);
    if (!types.specs.empty()) dialog->SetFileTypes(static_cast<UINT>(types.specs.size()), types.specs.data());
    // A bare name typed by the user gets the type's extension.
    if (!options.filters.empty() && !options.filters.front().extensions.empty())
        dialog->SetDefaultExtension(widen(options.filters.front().extensions.front()).c_str());

    result = dialog->Show(owner);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::vector<std::string>();
    if (FAILED(result)) return com_error(result);
    ComPtr<IShellItem> item;
    result = dialog->GetResult(item.out());
    if (FAILED(result)) return com_error(result);
    CoTaskString path;
    result = item->GetDisplayName(SIGDN_FILESYSPATH, path.out());
    if (FAILED(result)) return com_error(result);
    return std::vector<std::string>{narrow(path.get())};
}

Result<std::vector<std::string>> show_dialog(HWND owner, const FileDialogOptions& options)
{
    NIMBREL_CHECK(ensure_com());
    ComPtr<IFileOpenDialog> dialog;
    HRESULT result = ::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                        reinterpret_cast<void**>(dialog.out()));
    if (FAILED(result)) return com_error(result);
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    // FOS_FORCEFILESYSTEM limits the choice to items with a file system path, which
    // SIGDN_FILESYSPATH asks for below.
    flags |= FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    if (options.multiple) flags |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(flags);
    if (!options.title.empty()) dialog->SetTitle(widen(options.title).c_str());
    if (!options.accept_label.empty()) dialog->SetOkButtonLabel(widen(options.accept_label).c_str());
    start_in(*dialog.get(), options.start_folder);
    const FileTypes types(options.filters);
    if (!types.specs.empty()) dialog->SetFileTypes(static_cast<UINT>(types.specs.size()), types.specs.data());

    // Show is modal and pumps messages itself, so other work of this thread, even the closing of
    // windows, can happen before it returns.
    result = dialog->Show(owner);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::vector<std::string>();
    if (FAILED(result)) return com_error(result);
    ComPtr<IShellItemArray> items;
    // GetResults serves single and multiple choice alike; one file comes back as an array of one.
    result = dialog->GetResults(items.out());
    if (FAILED(result)) return com_error(result);
    DWORD count = 0;
    items->GetCount(&count);
    std::vector<std::string> chosen;
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        // An item that cannot be fetched or gives no path is skipped, and the others are still
        // returned.
        if (FAILED(items->GetItemAt(i, item.out()))) continue;
        CoTaskString path;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, path.out()))) chosen.push_back(narrow(path.get()));
    }
    return chosen;
}

}  // namespace

void Win32Desktop::choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done)
{
    // An unknown label is answered at once, through `done`, before this call returns; nothing is
    // queued.
    if (auto found = m->windows.get(label); !found) return done(std::move(found).take_error());
    const int id = m->next_dialog++;
    // Stored before the message is posted, since run_file_dialog finds the request by this id.
    // Label and options are copied because the caller's may be gone by then.
    m->dialogs.emplace(id, PendingDialog{std::string(label), options, std::move(done)});
    ::PostMessageW(m->control.get(), file_dialog_message, static_cast<WPARAM>(id), 0);
}

void Win32Desktop::choose_save_path(std::string_view label, const SaveDialogOptions& options, FilesChosen done)
{
    if (auto found = m->windows.get(label); !found) return done(std::move(found).take_error());
    const int id = m->next_dialog++;
    // The empty braces fill the unused open options; setting the last member, `save`, is what
    // makes run_file_dialog show a save dialog.
    m->dialogs.emplace(id, PendingDialog{std::string(label), {}, std::move(done), options});
    ::PostMessageW(m->control.get(), file_dialog_message, static_cast<WPARAM>(id), 0);
}

void Win32Desktop::Native::run_file_dialog(int id)
{
    auto it = dialogs.find(id);
    if (it == dialogs.end()) return;
    // Taken out of the map before the dialog opens: messages are still handled while it is up, and
    // a second message with this id then finds nothing.
    PendingDialog pending = std::move(it->second);
    dialogs.erase(it);
    // Looked up again by label, as the window may have closed since the request; `done` then gets
    // the missing window error.
    WindowEntry* owner = windows.find(pending.label);
    if (!owner) return pending.done(missing_window(pending.label));
    // The entry is read only for its handle, before the dialog opens. Do not use `owner`
    // afterwards: the window may have closed meanwhile.
    if (pending.save) return pending.done(show_save_dialog(owner->window.get(), *pending.save));
    pending.done(show_dialog(owner->window.get(), pending.options));
}

}  // namespace nimbrel::platform::win32
