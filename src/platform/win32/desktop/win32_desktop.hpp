#pragma once

// The desktop of a Windows session: one top-level window per label, each holding a page
// view, the monitors, the tray, global key combinations and the message loop.

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/win32/page_view.hpp"
#include "port/port.hpp"

namespace nimbrel::platform::win32 {

// Where the program's page is served from inside its web views.
inline constexpr std::string_view page_origin_address = "https://nimbrel.example/";
inline constexpr std::wstring_view page_start_address = L"https://nimbrel.example/index.html";

class Win32Desktop final : public Desktop {
public:
    // `instance_name` names the hidden window later starts hand over to (see
    // single_instance.hpp); `views` makes every window's page view and outlives this.
    Win32Desktop(PageViewFactory& views, std::wstring instance_name);
    ~Win32Desktop() override;
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;

    // Where commands, tray choices and second starts go. Set before any window exists.
    void set_events(HostEvents& events);
    // Runs the message loop until request_exit; answers the code it was given.
    int run();
    // Handles every message already waiting, then returns (tests drive the loop with it).
    void pump();
    // The native window behind a label, for tests and the page views.
    HWND window_handle(std::string_view label) const;
    // The hidden window that carries the tray, hot keys and hand-overs.
    HWND control_window() const;

    bool has_window(std::string_view label) const override;
    std::vector<std::string> window_labels() const override;
    Result<void> create_window(const WindowSpec& window_spec) override;
    Result<void> show_window(std::string_view label) override;
    Result<void> hide_window(std::string_view label) override;
    Result<void> focus_window(std::string_view label) override;
    Result<void> close_window(std::string_view label) override;
    Result<void> set_always_on_top(std::string_view label, bool on_top) override;
    Result<void> set_outer_position(std::string_view label, PixelPoint position) override;
    Result<void> set_logical_inner_size(std::string_view label, double width, double height) override;
    Result<double> scale_factor(std::string_view label) const override;
    Result<PixelPoint> outer_position(std::string_view label) const override;
    Result<PixelSize> outer_size(std::string_view label) const override;
    Result<PixelSize> inner_size(std::string_view label) const override;
    Result<void> raise_and_move(std::string_view label, PixelPoint position) override;
    void apply_tool_window_style(std::string_view label) override;

    Result<std::vector<MonitorBounds>> monitors() const override;           // in screens.cpp
    Result<std::optional<MonitorBounds>> primary_monitor() const override;  // in screens.cpp
    Result<std::vector<MonitorBounds>> work_areas() const override;         // in screens.cpp
    VirtualScreen virtual_screen() const override;                          // in screens.cpp
    Result<PixelPoint> cursor_position() const override;                    // in screens.cpp

    Result<void> set_input_shape(std::string_view label, const InputShape& shape) override;
    Result<void> set_title(std::string_view label, std::string_view title) override;
    // The window's region cuts what is shown as well as what is clicked: no second shape.
    Result<void> set_drawn_shape(std::string_view label, std::optional<InputShape> drawn) override;
    Result<void> broadcast(std::string_view event, std::string_view payload_json) override;
    Result<void> deliver(std::string_view label, std::string_view message_json) override;
    std::string_view page_origin() const override;
    void choose_files(std::string_view label, const FileDialogOptions& options,
                      FilesChosen done) override;  // in file_dialog.cpp
    void choose_save_path(std::string_view label, const SaveDialogOptions& options,
                          FilesChosen done) override;  // in file_dialog.cpp
    Result<bool> starts_at_sign_in() const override;
    Result<void> set_start_at_sign_in(bool on) override;
    void call_later(std::chrono::milliseconds delay, std::function<void()> task) override;  // in control_window.cpp

    Result<void> install_tray(const TrayMenu& menu) override;  // in tray.cpp
    bool tray_shown() const override;                          // in tray.cpp
    void request_exit(int code) override;
    std::vector<Result<void>> bind_shortcuts(std::span<const KeyBinding> bindings) override;  // in hot_keys.cpp

    struct Native;

private:
    std::unique_ptr<Native> m;
};

}  // namespace nimbrel::platform::win32
