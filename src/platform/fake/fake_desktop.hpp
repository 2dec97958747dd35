#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "port/port.hpp"
#include "port/window_table.hpp"

namespace nimbrel::platform {

// A scripted desktop: monitors with scale factors, a cursor, windows kept in a table,
// any operation made to fail on demand, and a log of every call for tests to read.
class FakeDesktop final : public Desktop {
public:
    struct Broadcast {
        std::string event;
        std::string payload_json;
        bool operator==(const Broadcast&) const = default;
    };

    struct Window {
        WindowSpec window_spec;
        PixelPoint position;  // outer, physical
        PixelSize size;       // inner = outer: the fake draws no frame
        bool visible = false;
        bool topmost = false;
        bool focused = false;
        bool tool_window = false;
        bool returns_focus = false;          // focused for a key press: hiding it hands the focus back
        std::vector<Broadcast> heard;        // every event its page received, in order
        std::vector<std::string> delivered;  // every message handed to its page alone, in order
        InputShape input_shape;
        std::optional<InputShape> drawn_shape;
        // The scale its size was made for, and that size in logical pixels.
        double sized_for = 1.0;
        double logical_width = 0, logical_height = 0;
    };

    // What a window's size does when it is moved onto a monitor of another scale: stays
    // (a toolkit that keeps logical sizes, as GTK does), or, as on Windows with a window
    // aware of each monitor's scale, changes for the new scale, about the window's centre.
    enum class ScaleChange { keeps_size, resizes };

    struct Monitor {
        // Written {bounds, scale} in most places: the work area is there only when asked.
        Monitor(MonitorBounds bounds, double scale = 1.0, std::optional<MonitorBounds> work_area = std::nullopt)
            : bounds(bounds), scale(scale), work_area(work_area)
        {
        }
        MonitorBounds bounds;
        double scale = 1.0;
        std::optional<MonitorBounds> work_area;  // none: the whole monitor
    };

    struct Delivery {
        std::string label;
        std::string message_json;
    };

    // An open dialog waiting for the test to choose.
    struct Dialog {
        std::string label;
        FileDialogOptions options;
        FilesChosen done;
    };

    // A save dialog waiting for the test to answer.
    struct SaveDialog {
        std::string label;
        SaveDialogOptions options;
        FilesChosen done;
    };

    // When a new window's page can hear: at once, or when the test loads it.
    enum class PageLoading { at_once, when_told };

    FakeDesktop();

    // Script the desktop.
    void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary);
    // The same while the program runs, as a user plugging, unplugging or setting up a
    // monitor does: every window resized for another scale (as Windows does, when asked
    // with ScaleChange::resizes) before the host hears that the monitors changed.
    void change_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary, HostEvents& events);
    void set_cursor(PixelPoint cursor) { m_cursor = cursor; }
    // Makes the named operation fail from now on ("create_window", "monitors", "cursor_position", ...).
    void fail(const std::string& operation) { m_failing.insert(operation); }
    // A user closing a window with its frame's close button.
    void user_close(std::string_view label);
    void set_page_loading(PageLoading loading) { m_page_loading = loading; }
    void set_scale_change(ScaleChange change) { m_scale_change = change; }
    // Every page still loading is ready from now on, and hears what it was sent meanwhile.
    void load_pages();

    const Window* window(std::string_view label) const;
    std::vector<std::string> calls;  // "operation label" for every window operation, in order
    std::vector<Broadcast> broadcasts;
    std::vector<Delivery> deliveries;  // as the pages received them
    std::vector<Dialog> dialogs;
    std::vector<SaveDialog> save_dialogs;
    std::vector<std::string> close_requests;  // user closes the host was told of, by label
    std::vector<std::string> rescaled;        // windows resized for another scale, in order
    bool sign_in = false;                     // whether the program starts at sign-in
    std::optional<TrayMenu> tray;
    bool tray_visible = true;  // false: a desktop where the installed tray icon never shows
    std::optional<int> exit_code;
    std::vector<KeyBinding> key_bindings;              // what the last bind_shortcuts holds
    std::vector<KeyCombination> refused_combinations;  // combinations another program holds
    std::size_t bind_calls = 0;
    // Tasks handed to call_later run only when the test says so, on the test's thread,
    // on a clock of the desktop's own that starts at zero. Runs every task due once the
    // clock has moved on by `elapse`, in the order they fall due; answers how many ran.
    std::size_t run_tasks(std::chrono::milliseconds elapse = {});
    // Waits (for real, up to `patience`) until a task is due, as one queued by another
    // thread without a delay is.
    bool wait_for_task(std::chrono::milliseconds patience);
    // A press of a combination: reaches `events` only when a hub holds it.
    bool press(const KeyCombination& combination, HostEvents& events);
    // `nimbrel --open-hub NAME-OR-ID` reaching the running copy, as the backends carry it:
    // the host names the hub, which then opens as its shortcut's press would.
    Result<void> later_start_asks_for(std::string_view name_or_id, HostEvents& events);
    ShortcutRoute route = ShortcutRoute::grabbed_keys;  // what shortcut_route answers
    ShortcutRoute shortcut_route() const override { return route; }
    // Another program's window takes the focus from every window of ours.
    void focus_elsewhere();
    bool focused_elsewhere() const { return m_focused_elsewhere; }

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
    void end_drag(std::string_view label) override { calls.push_back("end_drag " + std::string(label)); }
    void apply_tool_window_style(std::string_view label) override;
    Result<std::vector<MonitorBounds>> monitors() const override;
    Result<std::optional<MonitorBounds>> primary_monitor() const override;
    Result<std::vector<MonitorBounds>> work_areas() const override;
    VirtualScreen virtual_screen() const override;
    Result<PixelPoint> cursor_position() const override;
    // The shape is kept on the window, not logged: it moves nothing.
    Result<void> set_input_shape(std::string_view label, const InputShape& shape) override;
    Result<void> set_title(std::string_view label, std::string_view title) override;
    Result<void> set_drawn_shape(std::string_view label, std::optional<InputShape> drawn) override;
    Result<void> broadcast(std::string_view event, std::string_view payload_json) override;
    Result<void> deliver(std::string_view label, std::string_view message_json) override;
    std::string_view page_origin() const override { return "nimbrel://app/"; }
    void choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done) override;
    void choose_save_path(std::string_view label, const SaveDialogOptions& options, FilesChosen done) override;
    // "autostart" in fail() makes both fail.
    Result<bool> starts_at_sign_in() const override;
    Result<void> set_start_at_sign_in(bool on) override;
    void call_later(std::chrono::milliseconds delay, std::function<void()> task) override;
    Result<void> install_tray(const TrayMenu& menu) override;
    bool tray_shown() const override;
    void request_exit(int code) override;
    std::vector<Result<void>> bind_shortcuts(std::span<const KeyBinding> bindings) override;

private:
    // Records the call and finds its window, or answers why it cannot.
    Result<Window*> begin(const char* operation, std::string_view label);
    Result<const Window*> measure(const char* operation, std::string_view label) const;
    bool failing(const std::string& operation) const { return m_failing.count(operation) > 0; }
    double scale_at(PixelPoint point) const;
    double scale_of(const Window& window) const;
    // After a move: a window on a monitor of another scale is resized for it, if asked.
    void follow_scale(Window& window);

    // What a page is handed: an event every page hears, or a message to it alone.
    struct ToPage {
        std::optional<Broadcast> event;
        std::string message_json;
    };
    void hand_to_page(Window& window, const ToPage& message);

    WindowTable<Window, ToPage> m_windows{
        [this](Window& window, const ToPage& message) { hand_to_page(window, message); }};
    PageLoading m_page_loading = PageLoading::at_once;
    ScaleChange m_scale_change = ScaleChange::keeps_size;
    bool m_focused_elsewhere = false;
    void press_for(std::string hub_id, HostEvents& events);
    bool m_pressing = false;
    bool m_elsewhere_at_press = false;
    std::vector<Monitor> m_monitors;
    std::optional<std::size_t> m_primary;
    PixelPoint m_cursor;
    std::set<std::string> m_failing;

    struct Task {
        std::chrono::milliseconds due;
        std::uint64_t order;
        std::function<void()> run;
    };
    std::mutex m_tasks_mutex;
    std::condition_variable m_task_queued;
    std::vector<Task> m_tasks;
    std::chrono::milliseconds m_clock{};
    std::uint64_t m_tasks_queued = 0;
};

}  // namespace nimbrel::platform
