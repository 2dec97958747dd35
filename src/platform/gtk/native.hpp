#pragma once

// What the GTK backend keeps of each window and of the desktop as a whole. Private to
// src/platform/gtk: these are the only places GTK and WebKit types live.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/drop_sequence.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/layer_surfaces.hpp"
#include "port/window_table.hpp"

namespace nimbrel::platform::gtk {

// The origin every window loads and the only one allowed to call the host.
inline constexpr const char* page_scheme = "nimbrel";
inline constexpr const char* page_origin = "nimbrel://app/";
inline constexpr const char* page_start = "nimbrel://app/index.html";

struct WindowEntry {
    WindowEntry() = default;
    WindowEntry(const WindowEntry&) = delete;
    WindowEntry& operator=(const WindowEntry&) = delete;
    ~WindowEntry();

    GtkDesktop::Native* owner = nullptr;
    WindowSpec window_spec;
    GtkWidget* window = nullptr;    // a toplevel: GTK holds it until it is destroyed
    WebKitWebView* view = nullptr;  // the window's child
    GObjectPtr<WebKitUserContentManager> content;
    bool tool_style = false;                       // refuses activation unless focused on purpose
    std::optional<PixelPoint> requested_position;  // logical; until the window manager confirms
    std::optional<PixelPoint> layer_origin;        // a layer surface's place, in GDK's pixels; none for a window
    InputShape shape;                              // also what is drawn, without a compositing manager,
    std::optional<InputShape> drawn_shape;         // unless this says otherwise
    bool shape_turned = false;                     // the input shape's second phase, under Xwayland
    bool shape_settling = false;                   // the frame after a run of frames is on its way
    SourceId shape_settle;                         // waiting for the run of frames to end
    std::string frame_key;                         // what the injected script puts before each request
    DropSequence drop;
    SourceId drop_timer;  // a leave waiting to see whether a drop follows
    SourceId page_timer;  // a hidden window's view, waiting for its turn
    SourceId remap_timer;  // moved onto another monitor under Xwayland: mapped again once let go
};

class Tray;
class GlobalKeys;
class MonitorWatch;
struct InstanceServer;

// web_views.cpp: hands a message to the page the entry's view shows.
void deliver_to_page(WindowEntry& entry, const std::string& message_json);

struct GtkDesktop::Native {
    HostEvents* events = nullptr;
    WindowTable<WindowEntry> windows{deliver_to_page};
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<WebKitSettings> settings;
    GObjectPtr<WebKitSettings> accelerated_settings;  // for windows that ask for clean repaints
    std::unique_ptr<Tray> tray;
    std::unique_ptr<GlobalKeys> global_keys;  // made at the first binding
    std::unique_ptr<InstanceServer> instance_server;
    std::unique_ptr<MonitorWatch> monitor_watch;  // once the host hears events
    // How the windows the core places are put on the screen: X11 windows (also through
    // Xwayland), or layer surfaces on a Wayland compositor that offers them, where only
    // our surfaces tell where the pointer is.
    enum class Placement { windows, layer_surfaces } placement = Placement::windows;
    enum class ShapeRefresh { on_change, every_frame } shape_refresh = ShapeRefresh::on_change;
    std::unique_ptr<SurfacePointer> surface_pointer;
    MainLoopPtr loop;
    int exit_code = 0;
    bool exit_requested = false;
    SignalHandler composited_handler;
    // Read by tasks handed to call_later, which may run after the desktop is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// web_views.cpp: the shared web process, one view per window, and the transport.
GtkWidget* create_web_view(GtkDesktop::Native& desktop, WindowEntry& entry);
// transport.cpp: the injected script and the message handler of one window.
void install_transport(GtkDesktop::Native& desktop, WindowEntry& entry);
void deliver_to_view(WebKitWebView* view, const std::string& message_json);

// asset_scheme.cpp: serves the compiled-in page under page_scheme.
void register_asset_scheme(WebKitWebContext* context);

// file_drops.cpp: native drag signals turned into the page's drop messages.
void watch_file_drops(WindowEntry& entry);

// file_dialog.cpp: the open dialog, modal to the entry's window while it is shown.
void open_file_dialog(WindowEntry& entry, const FileDialogOptions& options, Desktop::FilesChosen done);
// The save dialog, the same way; it answers one path or none.
void save_file_dialog(WindowEntry& entry, const SaveDialogOptions& options, Desktop::FilesChosen done);

// window_shape.cpp: input shape (and drawn shape without a compositing manager).
void apply_shape(WindowEntry& entry);
// Whether the X server is Xwayland, the X11 side of a Wayland compositor.
bool on_xwayland(GdkDisplay* display);
// Under Xwayland, mutter before 44.2 honours a window's input shape only for the first
// frame after the shape changes: every later frame the window draws gives the whole
// window back to the pointer (mutter issue 2788), so an orb that had redrawn itself
// swallowed clicks in its corners. Before each frame of a realized window the shape is
// set again with one pixel at its edge turned over in every other frame, so that it
// counts as new, and once a run of frames has ended, one frame more follows the shape.
void shape_before_every_frame(WindowEntry& entry);
void stop_shaping_frames(WindowEntry& entry);
// xwayland_moves.cpp: under Xwayland with frames shaped as above (mutter before 44.2), a
// window the program moved onto another monitor gets no pointer there until it is mapped
// again; this maps it again once the move from `from` to `to` (GDK's pixels, its corner)
// has crossed monitors and no button is held.
void remap_after_monitor_change(WindowEntry& entry, PixelPoint from, PixelPoint to);

// screens.cpp. Three kinds of pixels meet here: the core's "physical" ones (on X11 the
// screen's; on Wayland the compositor's layout, which is GDK's, so device_scale is 1
// there), GDK's (physical ÷ device_scale) and the page's, in which the core gives window
// sizes (physical ÷ window_scale). The text scale is what lies between GDK's pixels and
// the page's.
double device_scale(const WindowEntry& entry);
double text_scale();
// The work area of the monitor that shows `near` (when mapped), else of the primary one.
std::optional<GdkRectangle> work_area(GtkWidget* near);
double window_scale(const WindowEntry& entry);

}  // namespace nimbrel::platform::gtk
