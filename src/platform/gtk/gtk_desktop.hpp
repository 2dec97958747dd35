#pragma once

// The desktop of a Linux session: GTK 3 windows on X11, each holding a WebKitGTK view
// of the page, the tray, and the event loop. No GTK or WebKit type shows here.

#include <memory>

#include "port/port.hpp"

namespace nimbrel::platform::gtk {

class GtkDesktop final : public Desktop {
public:
    // GTK must have been initialised on this thread.
    GtkDesktop();
    ~GtkDesktop() override;
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    // Where commands, tray choices and second starts go. Set before any window exists.
    void set_events(HostEvents& events);
    // Listens on `listener_fd` (owned from here on) for later starts of the program.
    void serve_second_starts(int listener_fd);
    // Opens the pie of the hub a start was asked for (`--open-hub`) as a press of its
    // shortcut would; refuses as the host does when it names no hub.
    Result<void> open_asked_hub(std::string_view name_or_id);
    // Runs the event loop until request_exit; answers the code it was given.
    int run();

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
    void end_drag(std::string_view label) override;
    void apply_tool_window_style(std::string_view label) override;

    Result<std::vector<MonitorBounds>> monitors() const override;
    Result<std::optional<MonitorBounds>> primary_monitor() const override;
    Result<std::vector<MonitorBounds>> work_areas() const override;
    VirtualScreen virtual_screen() const override;
    Result<PixelPoint> cursor_position() const override;

    Result<void> set_input_shape(std::string_view label, const InputShape& shape) override;
    Result<void> set_title(std::string_view label, std::string_view title) override;
    Result<void> set_drawn_shape(std::string_view label, std::optional<InputShape> drawn) override;
    Result<void> broadcast(std::string_view event, std::string_view payload_json) override;
    Result<void> deliver(std::string_view label, std::string_view message_json) override;
    std::string_view page_origin() const override;
    void choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done) override;
    void choose_save_path(std::string_view label, const SaveDialogOptions& options, FilesChosen done) override;
    Result<bool> starts_at_sign_in() const override;
    Result<void> set_start_at_sign_in(bool on) override;

    Result<void> install_tray(const TrayMenu& menu) override;
    bool tray_shown() const override;  // in tray.cpp
    void call_later(std::chrono::milliseconds delay, std::function<void()> task) override;
    void request_exit(int code) override;
    std::vector<Result<void>> bind_shortcuts(std::span<const KeyBinding> bindings) override;  // in global_keys.cpp
    ShortcutRoute shortcut_route() const override;                                            // in global_keys.cpp

    struct Native;

private:
    std::unique_ptr<Native> m;
};

}  // namespace nimbrel::platform::gtk
