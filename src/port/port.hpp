#pragma once

// What the operating system gives the host, in the host's own terms. Every backend
// (GTK on Linux, Win32 on Windows, the scripted fake for tests) fills these interfaces
// in a folder of its own; the rest of the program sees nothing else of the system.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace nimbrel::platform {

// Positions and sizes in physical pixels unless a name says logical.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct MonitorBounds {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const MonitorBounds&) const = default;
};

// The rectangle that holds every monitor.
struct VirtualScreen {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A disc and a rectangle of a window, in its logical pixels.
struct ShapeDisc {
    double center_x = 0, center_y = 0, radius = 0;
    bool operator==(const ShapeDisc&) const = default;
};
struct ShapeRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ShapeRect&) const = default;
};

// Which part of a window catches the pointer; the rest lets it through to what lies
// below. Where transparency cannot be drawn, the same shape also cuts what is shown,
// unless the window is given a drawn shape of its own. The whole window, or the union
// of some discs and rectangles; with none of either, nothing.
struct InputShape {
    enum class Kind { whole, parts } kind = Kind::whole;
    std::vector<ShapeDisc> discs;
    std::vector<ShapeRect> rects;

    static InputShape whole_window() { return {}; }
    static InputShape nothing() { return {Kind::parts, {}, {}}; }
    static InputShape disc(double center_x, double center_y, double radius)
    {
        return {Kind::parts, {{center_x, center_y, radius}}, {}};
    }
    bool operator==(const InputShape&) const = default;
};

// What a window does with the focus when it is hidden.
enum class FocusReturn {
    none,
    // Focused in answer to a global key combination, it hands the focus back to the
    // window that had it at the press (another program's) once it is hidden.
    after_key_press,
};

// What a request to close a window (its frame's button, Alt+F4, the window menu) does.
enum class CloseRule {
    close,  // the window ends and leaves the table
    hide,   // the window is hidden and stays as it is
    // Nothing by itself: the host hears of it (HostEvents::on_close_requested) and
    // decides, as for a window whose closing is an operation of the core (the pie).
    host_decides,
};

// How a window is made. Sizes and the initial position are logical pixels.
struct WindowSpec {
    std::string label;
    std::string title;
    double inner_width = 0;
    double inner_height = 0;
    std::optional<PixelPoint> logical_position;  // none: the system chooses
    bool resizable = false;
    bool decorations = false;
    bool transparent = false;
    bool visible = true;
    bool always_on_top = false;
    bool take_focus = false;  // at creation, by the window or its web view
    bool taskbar_button = false;
    bool file_drops = false;  // report files dragged onto the window to its page
    CloseRule close_rule = CloseRule::close;
    FocusReturn focus_return = FocusReturn::none;
    // Draw through the compositing path: a transparent window whose page changes often
    // must be cleared between frames, which only that path does.
    bool clean_repaints = false;
    // A hidden window's web view and page may wait this long, so the shown windows'
    // pages load first; showing the window makes them at once. A backend whose views
    // cost nothing up front may ignore it.
    std::chrono::milliseconds hidden_page_delay{0};
    InputShape input_shape;  // honoured on transparent windows
};

// A global key combination as the core reads it from its text form ("Ctrl+Alt+W"):
// modifiers and one key, named by its place on a US keyboard (config/key_combination.hpp
// lists the keys), so that every layout and every system means the same keys by it.
struct KeyCombination {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    std::string key;
    bool operator==(const KeyCombination&) const = default;
};

// A global key combination and the hub it opens.
struct KeyBinding {
    std::string hub_id;
    KeyCombination combination;
    std::string hub_name;  // what a desktop that lists the program's shortcuts shows
    bool operator==(const KeyBinding&) const = default;
};

// How the hubs' global shortcuts reach the program on this desktop, which the settings
// page tells the user.
enum class ShortcutRoute {
    grabbed_keys,      // the program holds the keys itself (X11, Windows)
    desktop_confirms,  // the desktop binds them for the program once the user confirms (its portal)
    desktop_settings,  // the desktop gives programs no keys: the user binds `nimbrel --open-hub` there
    still_asking,      // the desktop has not answered yet
};

// The longest hub name or id, in bytes, that a later start may ask the running copy for.
inline constexpr std::size_t max_asked_hub_bytes = 1024;

struct TrayItem {
    std::string id;  // empty for a separator
    std::string text;
};

struct TrayMenu {
    std::string tooltip;
    std::vector<TrayItem> items;
    // The item a secondary activation of the icon also stands for, on trays that can
    // only offer it as a menu item (StatusNotifier's middle click); empty for none.
    std::string secondary_item;
};

// The file-open dialog: files only, never folders.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "lnk"
};

struct FileDialogOptions {
    std::string title;
    bool multiple = false;
    std::vector<FileFilter> filters;
    std::string accept_label = "Open";   // the button that takes the chosen files
    std::filesystem::path start_folder;  // empty: the user's home
};

// The save dialog: one file, named by the user, in a folder that exists. A name that
// is taken is confirmed by the user before the dialog answers it.
// Where the system adds an extension to a bare name, it is the first filter's first.
struct SaveDialogOptions {
    std::string title;
    std::string suggested_name;  // the name the dialog offers: "nimbrel-hubs.json"
    std::vector<FileFilter> filters;
    std::string accept_label = "Save";
    std::filesystem::path start_folder;  // empty: the user's home
};

// A message from a window's page, with what the backend knows of where it came from.
struct PageMessage {
    std::string_view label;         // the window's label
    std::string_view document_uri;  // the address of the document the window shows
    bool top_frame = false;         // sent by the window's top document, not a frame in it
    std::string_view text;
};

// Files dragged over a window, as its page is told of them: enter (with the paths),
// over…, then drop (with the paths) or leave.
enum class DropPhase { enter, over, drop, leave };
struct FileDrop {
    DropPhase phase = DropPhase::leave;
    std::vector<std::string> paths;  // on enter and drop
    double x = 0, y = 0;             // the page's pixels
};

// Whether a backend's renderer runs animations that go on while nothing happens (the
// orbs' glow) cleanly; one that smears or overworks them has the page hold them still.
enum class IdleAnimations { run, held };
// What a page knows of the backend it runs on.
struct PageFacts {
    IdleAnimations idle_animations = IdleAnimations::run;
};

// What the desktop reports back to the host, and the texts the host forms for pages:
// a backend carries them and writes none itself. Backends call these on the thread that
// owns the windows, one at a time.
class HostEvents {
public:
    virtual ~HostEvents() = default;
    // A page's request; answers the reply text the backend hands back to that page.
    virtual std::string on_page_message(const PageMessage& message) = 0;
    // Files dragged over the window `label`; its page hears of it through `Desktop::deliver`.
    virtual void on_file_drop(std::string_view label, const FileDrop& drop) = 0;
    // The script a window's page gets before its own (docs/transport.md), with the
    // backend's channel, a JavaScript function `(deliver) => post`, in its slot.
    virtual std::string page_script(std::string_view label, std::string_view channel, const PageFacts& facts) const = 0;
    // What every page is told of the event `name` when the host broadcasts it.
    virtual std::string event_message(std::string_view name, std::string_view payload_json) const = 0;
    virtual void on_tray_item(std::string_view item_id) = 0;
    // A double-click on the icon, or what a tray offers in its place.
    virtual void on_tray_secondary_activation() = 0;
    virtual void on_second_start() = 0;
    // A later start asked the running copy to end (an installer replacing the program).
    virtual void on_quit_request() = 0;
    // A hub's global key combination was pressed, wherever the focus was.
    virtual void on_shortcut_pressed(std::string_view hub_id) = 0;
    // How the hubs' shortcuts reach the program changed (`Desktop::shortcut_route`): the
    // desktop's portal answered, perhaps long after the settings page asked.
    virtual void on_shortcut_route_changed() = 0;
    // The user asked to close a window made with CloseRule::host_decides.
    virtual void on_close_requested(std::string_view label) = 0;
    // The monitors changed: one came or went, or one's bounds, scale or work area moved
    // (a laptop undocked, a resolution or scale chosen). A backend reports a burst of
    // such changes once, after the system has finished telling it of them.
    virtual void on_monitors_changed() = 0;
    // A later start asks for a hub's pie (`--open-hub`), naming the hub as the user typed
    // it: taken as data only, a hub's id or its exact name. Answers the hub's id, or why
    // there is none; nothing changes either way. The backend then opens it as a press of
    // that hub's shortcut would (on_shortcut_pressed), focus and all.
    virtual Result<std::string> hub_asked_by_later_start(std::string_view name_or_id) const = 0;
};

// Windows found by label, the monitors and the cursor, events to pages, the tray and
// the event loop.
class Desktop {
public:
    virtual ~Desktop() = default;

    virtual bool has_window(std::string_view label) const = 0;
    virtual std::vector<std::string> window_labels() const = 0;
    virtual Result<void> create_window(const WindowSpec& window_spec) = 0;
    virtual Result<void> show_window(std::string_view label) = 0;
    virtual Result<void> hide_window(std::string_view label) = 0;
    virtual Result<void> focus_window(std::string_view label) = 0;
    virtual Result<void> close_window(std::string_view label) = 0;
    virtual Result<void> set_always_on_top(std::string_view label, bool on_top) = 0;
    // The name window lists and screen readers give the window.
    virtual Result<void> set_title(std::string_view label, std::string_view title) = 0;
    virtual Result<void> set_outer_position(std::string_view label, PixelPoint position) = 0;
    virtual Result<void> set_logical_inner_size(std::string_view label, double width, double height) = 0;
    virtual Result<double> scale_factor(std::string_view label) const = 0;
    virtual Result<PixelPoint> outer_position(std::string_view label) const = 0;
    virtual Result<PixelSize> outer_size(std::string_view label) const = 0;
    virtual Result<PixelSize> inner_size(std::string_view label) const = 0;
    // Moves the window to the top of the normal band and shows it, without activating it.
    virtual Result<void> raise_and_move(std::string_view label, PixelPoint position) = 0;
    // The drag of a window ended, after its last move. A desktop that keeps a dragged
    // window on its monitor until then (Wayland's layer surfaces) takes it to the monitor
    // of its place now.
    virtual void end_drag(std::string_view label) { (void)label; }
    // A tool window that takes no activation when clicked; failures are silent.
    virtual void apply_tool_window_style(std::string_view label) = 0;

    // Monitors in the system's enumeration order.
    virtual Result<std::vector<MonitorBounds>> monitors() const = 0;
    virtual Result<std::optional<MonitorBounds>> primary_monitor() const = 0;
    // What of each monitor, in the same order, the desktop leaves to windows once its
    // panels have their share; a window the core places there is not pushed aside.
    // A desktop whose panels never push windows (Windows lets a topmost window cover
    // the taskbar) answers the monitors themselves.
    virtual Result<std::vector<MonitorBounds>> work_areas() const { return monitors(); }
    virtual VirtualScreen virtual_screen() const = 0;
    virtual Result<PixelPoint> cursor_position() const = 0;

    // Which part of the window catches the pointer from now on.
    virtual Result<void> set_input_shape(std::string_view label, const InputShape& shape) = 0;
    // Where transparency cannot be drawn (no compositing manager), what of a transparent
    // window is shown, so that nothing outside what its page draws shows black; none:
    // its input shape. A backend whose input shape also cuts what is shown ignores it.
    virtual Result<void> set_drawn_shape(std::string_view label, std::optional<InputShape> drawn) = 0;

    // Sends an event to every page.
    virtual Result<void> broadcast(std::string_view event, std::string_view payload_json) = 0;
    // Hands one message (JSON text) to the page of one window.
    virtual Result<void> deliver(std::string_view label, std::string_view message_json) = 0;
    // The start of every address the program's own page is served under.
    virtual std::string_view page_origin() const = 0;

    // The open dialog, modal to the window `label` while it is shown. `done` is called
    // once, later, on this thread, with the chosen paths (none when cancelled), and
    // not at all when the desktop is gone first.
    using FilesChosen = std::function<void(Result<std::vector<std::string>> chosen)>;
    virtual void choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done) = 0;
    // The save dialog, modal to the window `label` the same way; `done` is called once
    // with the chosen path, or none when cancelled.
    virtual void choose_save_path(std::string_view label, const SaveDialogOptions& options, FilesChosen done) = 0;

    // Start at sign-in for the current user.
    virtual Result<bool> starts_at_sign_in() const = 0;
    virtual Result<void> set_start_at_sign_in(bool on) = 0;

    // Runs `task` on the thread that owns the windows once `delay` has passed. The one
    // call any thread may make: work done elsewhere comes back through it. Tasks still
    // waiting when the desktop goes are dropped unrun.
    virtual void call_later(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    virtual Result<void> install_tray(const TrayMenu& menu) = 0;
    // Whether a tray icon is actually on screen (a desktop may have no tray at all).
    virtual bool tray_shown() const = 0;
    virtual void request_exit(int code) = 0;

    // Replaces every global key combination the program holds with `bindings`; answers one
    // result per binding, in order, so one combination the system refuses spares the others.
    virtual std::vector<Result<void>> bind_shortcuts(std::span<const KeyBinding> bindings) = 0;
    // How those combinations reach the program here.
    virtual ShortcutRoute shortcut_route() const { return ShortcutRoute::grabbed_keys; }
};

// An 8-bit RGBA image, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Services that do not need a window.
class Services {
public:
    virtual ~Services() = default;
    // The per-user folder under which the program keeps its data folder.
    virtual Result<std::filesystem::path> user_data_root() = 0;
    virtual Result<void> random_bytes(std::span<std::uint8_t> out) = 0;
    // The icon the desktop shows for a file, at about 128 pixels; never a thumbnail.
    virtual Result<RgbaImage> file_icon(std::string_view path) = 0;
    // Opens a path as a double-click in the file manager would.
    virtual Result<void> launch(std::string_view path) = 0;
    // The same in two steps: the first reads what the launch needs, which may take as
    // long as a stalled mount, and answers the second, which starts the program and
    // reads no file the user named. The caller runs the second only while someone still
    // waits for the answer. A system that cannot part them does all in the second.
    using StartLaunch = std::function<Result<void>()>;
    virtual Result<StartLaunch> prepare_launch(std::string_view path)
    {
        return StartLaunch([this, path = std::string(path)] { return launch(path); });
    }
    virtual Result<void> open_folder(const std::filesystem::path& folder) = 0;
    // The name the desktop shows for a file when it is not the file's own (a desktop
    // entry's Name in the user's language); none for every other file.
    virtual std::optional<std::string> display_name(std::string_view path) = 0;
};

// Writes a whole file so that a crash or a full disk leaves either the old file or
// the new one, never a part of either. An existing file keeps its permissions; a new
// one gets the user's defaults. A symbolic link stays a link: the file it points at
// is the one replaced.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);
// Removes what `replace_file` leaves beside a file when the process dies during a save.
void remove_replace_leftovers(const std::filesystem::path& path);

// Reads a whole file; a failure answers the system's text.
Result<std::string> read_file(const std::filesystem::path& path);

// What tells one version of a file from another without reading it, from one query of
// its metadata: equal stamps mean that, as far as the system records, the file is the
// same file with the same bytes.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // last write, nanoseconds since 1970 UTC
    // Which file it is: device and inode on POSIX; Windows gives no file number without
    // opening the file, so its creation time stands in.
    std::uint64_t volume = 0;
    std::uint64_t node = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path` (through links); none when its metadata cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// General encodings, each served by a well-kept library of the platform.
// Lower-case hexadecimal SHA-256 digest of the bytes, two digits per byte.
std::string sha256_hex(std::string_view bytes);
// Standard Base64 alphabet with `=` padding and no line breaks.
std::string base64_encode(std::string_view bytes);
// A PNG file of an 8-bit RGBA image; fails on an empty image or too few pixels.
Result<std::string> encode_png(const RgbaImage& image);

}  // namespace nimbrel::platform
