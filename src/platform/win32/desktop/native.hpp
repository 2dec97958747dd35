#pragma once

// What the Win32 desktop keeps of each window and of itself; shared by its source files
// only.

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/desktop/win32_desktop.hpp"
#include "platform/win32/handle.hpp"
#include "port/window_table.hpp"
#include "support/result.hpp"

namespace nimbrel::platform::win32 {

// Messages the control window posts to itself or receives from the tray.
inline constexpr UINT tray_message = WM_APP + 1;
inline constexpr UINT file_dialog_message = WM_APP + 2;
inline constexpr UINT second_start_message = WM_APP + 3;
inline constexpr UINT later_message = WM_APP + 4;
inline constexpr UINT tray_icon_id = 1;
inline constexpr UINT_PTR tray_click_timer = 1;
// Gathers the messages of one change of the monitors: Windows sends WM_DISPLAYCHANGE
// before it has moved the windows off a monitor that went, and the new work areas follow
// in WM_SETTINGCHANGE. Each message starts the wait again.
inline constexpr UINT_PTR monitors_timer = 2;
inline constexpr UINT monitors_settle_ms = 100;
// Timers of call_later count up from here, one per task.
inline constexpr UINT_PTR first_later_timer = 0x1000;

struct WindowEntry {
    ~WindowEntry();
    Win32Desktop::Native* owner = nullptr;
    WindowSpec window_spec;
    InputShape shape;
    OwnedWindow window;
    std::unique_ptr<PageView> view;
    // Focused for a global key combination, made to hand the focus back: hiding it does.
    bool returns_focus = false;
    // The client size it was last given, in logical pixels: what a change of DPI keeps.
    double logical_width = 0, logical_height = 0;
    // Whether its page has loaded. Until then (and again while a lost page comes back) a
    // transparent window takes no clicks and stays hidden, shown once loaded if asked.
    bool page_loaded = false;
    bool show_when_loaded = false;
    bool tool_style = false;  // made a tool window that refuses activation where it can
};

// Hands a message to the view of a window whose page is ready.
void post_to_view(WindowEntry& entry, const std::string& message);

// An open dialog, or a save dialog when `save` holds its options.
struct PendingDialog {
    std::string label;
    FileDialogOptions options;
    Desktop::FilesChosen done;
    std::optional<SaveDialogOptions> save = std::nullopt;
};

struct Win32Desktop::Native {
    PageViewFactory* views = nullptr;
    HostEvents* events = nullptr;
    std::wstring instance_name;
    OwnedWindow control;
    WindowTable<WindowEntry> windows{post_to_view};
    bool exit_requested = false;
    int exit_code = 0;

    // The tray, once installed.
    TrayMenu tray_menu;
    bool tray_wanted = false;
    bool tray_added = false;
    OwnedMenu tray_popup;
    OwnedIcon tray_icon;
    // The button's release after a double-click opens no menu.
    bool tray_skip_release = false;
    UINT taskbar_created = 0;

    // Global key combinations by hot key id.
    std::map<int, std::string> hot_keys;
    int next_hot_key = 1;
    // The window that had the focus when a combination was pressed, and whether a window
    // of ours focused since then was focused for that press.
    HWND focus_before_press = nullptr;
    bool pressed = false;
    // Hubs later starts asked for (`--open-hub`), found already, waiting for their turn.
    std::deque<std::string> hubs_asked;

    // Tasks from call_later by their timer id; any thread may add one.
    std::mutex later_mutex;
    std::map<UINT_PTR, std::pair<std::chrono::milliseconds, std::function<void()>>> later;
    UINT_PTR next_later = first_later_timer;
    // Takes a task out and runs it, unless it is gone.
    void run_later(UINT_PTR id);

    std::map<int, PendingDialog> dialogs;
    int next_dialog = 1;

    WindowEntry* find(HWND window) const;
    // Erases the entry of a window Windows has destroyed itself.
    void forget(HWND window);
    LRESULT control_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT window_message(WindowEntry& entry, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // tray.cpp
    bool add_tray_icon();
    void remove_tray_icon();
    void show_tray_menu();
    void tray_event(UINT mouse_message);
    // file_dialog.cpp
    void run_file_dialog(int id);
    // hot_keys.cpp
    void release_hot_keys();
    // page_transport.cpp
    void make_page_view(WindowEntry& entry);
    // The page of the window has loaded, or its view lost it (page_lost runs from the loop).
    void page_loaded(WindowEntry& entry);
    void page_lost(HWND window, PageLoss loss);
    // tray.cpp: the icon at the notification area's size for the present DPI.
    void load_tray_icon();
};

// Whether a window must wait for its page before it takes clicks or shows: a
// transparent one would otherwise eat clicks on the desktop and show nothing.
inline bool waits_for_page(const WindowEntry& entry)
{
    return entry.window_spec.transparent && !entry.page_loaded;
}
// WS_EX_NOACTIVATE for a tool window whose page's input reaches this process, else none.
LONG_PTR tool_activation(const WindowEntry& entry);
// Applies the window's input shape as its region; none at all while it waits for its page.
void apply_shape(WindowEntry& entry);

// The calling thread's last Windows error as the port's error of kind `os`.
Error last_os_error();
Error os_error(DWORD code);

// The window's scale: its DPI over 96.
double window_scale(HWND window);
// The window's own region for `shape` (null for the whole window), in its physical pixels.
HRGN shape_region(const InputShape& shape, double scale);
// The hot key's modifiers and virtual key for a combination, the
// letter and digit keys found by their place on the keyboard under the current layout.
struct HotKey {
    UINT modifiers = 0;
    UINT key = 0;
};
Result<HotKey> hot_key(const KeyCombination& combination);

}  // namespace nimbrel::platform::win32
