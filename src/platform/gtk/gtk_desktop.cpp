// Windows by label: how each attribute a window is made with maps onto GTK and X11, or
// onto layer surfaces on a Wayland compositor that offers them.
#include "platform/gtk/gtk_desktop.hpp"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/global_keys.hpp"
#include "platform/gtk/instance_server.hpp"
#include "platform/gtk/layer_surfaces.hpp"
#include "platform/gtk/monitor_watch.hpp"
#include "platform/gtk/native.hpp"
#include "platform/gtk/tray.hpp"
#include "platform/linux/autostart.hpp"
#include "port/window_errors.hpp"

namespace nimbrel::platform::gtk {

namespace {

// Turns device pixels into GDK's own. Flooring, where a plain cast would cut towards zero, keeps
// rounding in one direction across the origin for monitors left of or above it: at a device scale
// of 2, 3 becomes 1 and -3 becomes -2.
int to_gdk(std::int32_t physical, double device)
{
    return static_cast<int>(std::floor(physical / device));
}

// A length of the page in GDK's pixels.
int page_to_gdk(double length)
{
    // The page grows with the text scale, while the device scale stays out of it because GDK's
    // pixels are already logical: 300 at a text scale of 1.25 gives 375.
    return static_cast<int>(std::lround(length * text_scale()));
}

// A framed window never outgrows the primary monitor's work area (with a large text
// scale settings would run off a small screen); its page scrolls instead.
void fit_in_work_area(GtkWidget* window, int& width, int& height)
{
    const auto area = work_area(window);
    // With no work area to measure against, the size stays as it was asked for.
    if (!area) return;
    // Room for the window manager's frame.
    width = std::min(width, std::max(200, area->width - 16));
    // The limit never falls below 200, however small the area: one 768 high allows 720, while one
    // 220 high would leave 172 and so allows 200.
    height = std::min(height, std::max(200, area->height - 48));
}

void on_destroy(GtkWidget*, gpointer data)
{
    auto* entry = static_cast<WindowEntry*>(data);
    stop_shaping_frames(*entry);
    entry->window = nullptr;
    entry->view = nullptr;
    // Forgetting destroys the entry; nothing may touch it afterwards.
    entry->owner->windows.forget(*entry);
}

// The window's web view and page, once: at creation, or later for a hidden window whose
// page may wait.
void attach_web_view(WindowEntry& entry)
{
    // A second call does nothing, so showing, focusing and raising can all ask for the page
    // without checking first.
    if (entry.view) return;
    // The window may be shown before its delay is over; the timer must not fire for a page that is
    // already there.
    entry.page_timer.reset();
    GtkWidget* view = create_web_view(*entry.owner, entry);
    gtk_container_add(GTK_CONTAINER(entry.window), view);
    if (entry.window_spec.file_drops) watch_file_drops(entry);
    // Showing a window does not show its children, so the view is shown here even while the window
    // itself stays hidden.
    gtk_widget_show(view);
}

// Whatever shows the window: its page comes now if it was waiting.
void prepare_to_show(WindowEntry& entry)
{
    attach_web_view(entry);
}

// Fires when a hidden window's delay runs out before anything has shown it. The holder lets go of
// the source before attach_web_view, which resets the timer and would otherwise remove the source
// from inside its own callback.
gboolean on_page_due(gpointer data)
{
    auto& entry = *static_cast<WindowEntry*>(data);
    entry.page_timer.release();  // this source ends by returning G_SOURCE_REMOVE
    attach_web_view(entry);
    return G_SOURCE_REMOVE;
}

gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data)
{
    auto* entry = static_cast<WindowEntry*>(data);
    switch (entry->window_spec.close_rule) {
        case CloseRule::close:
            return FALSE;
        case CloseRule::hide:
            gtk_widget_hide(widget);
            return TRUE;
        case CloseRule::host_decides:
            // The host may hide the window; a copy of the label outlives what it does.
            if (HostEvents* events = entry->owner->events)
                events->on_close_requested(std::string(entry->window_spec.label));
            return TRUE;
    }
    return FALSE;
}

// While a requested position is kept, outer_position answers with it; once it is cleared, a mapped
// window is asked for its real frame. A later move sets it again until the next configure event.
gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data)
{
    // The window manager has placed the window: from now on its own word counts.
    static_cast<WindowEntry*>(data)->requested_position.reset();
    // FALSE passes the event on, so GTK's own handling of the new size still runs.
    return FALSE;
}

// A visual must be set before the window is realized, so create_window calls this once directly;
// the signal covers a later change of screen.
void on_screen_changed(GtkWidget* widget, GdkScreen*, gpointer)
{
    // Transparency needs a visual with an alpha channel; without one the page's
    // transparent parts are drawn black and the window shape hides them.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
        gtk_widget_set_visual(widget, rgba);
}

// Compositing managers that draw shadows would draw a square one round a round window;
// this is the property they read to leave a window unshadowed.
void on_realize_without_shadow(GtkWidget* widget, gpointer)
{
    // The property belongs to the X window, which exists only from realization on; that is why
    // this hangs on the realize signal. On Wayland there is no such property to set.
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return;
    // For format 32 GDK reads the data as C longs, which are 8 bytes on 64-bit Linux, so a 32-bit
    // integer here would be read past its end.
    const gulong none = 0;
    gdk_property_change(gdk_window, gdk_atom_intern_static_string("_COMPTON_SHADOW"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(&none), 1);
}

// Whether transparent parts can be seen through changes when a compositing manager starts or
// stops, so the shape of every window is applied again.
void on_composited_changed(GdkScreen*, gpointer data)
{
    static_cast<GtkDesktop::Native*>(data)->windows.for_each([](WindowEntry& entry) { apply_shape(entry); });
}

// The shape has to follow the window's size, so each new allocation applies it again.
void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer data)
{
    apply_shape(*static_cast<WindowEntry*>(data));
}

}  // namespace

WindowEntry::~WindowEntry()
{
    if (content) g_signal_handlers_disconnect_by_data(content.get(), this);
    drop_timer.reset();
    page_timer.reset();
    remap_timer.reset();
    if (window) {
        stop_shaping_frames(*this);
        g_signal_handlers_disconnect_by_data(window, this);
        if (view) g_signal_handlers_disconnect_by_data(view, this);
        gtk_widget_destroy(window);
    }
}

GtkDesktop::GtkDesktop() : m(std::make_unique<Native>())
{
    m->loop = MainLoopPtr(g_main_loop_new(nullptr, FALSE));
    m->composited_handler =
        connect(gdk_screen_get_default(), "composited-changed", G_CALLBACK(on_composited_changed), m.get());
    if (layer_shell_in_use()) {
        m->placement = Native::Placement::layer_surfaces;
        auto origin_of = [native = m.get()](wl_surface* surface) {
            std::optional<PixelPoint> origin;
            native->windows.find_if([&](const WindowEntry& entry) {
                GdkWindow* gdk_window = entry.window ? gtk_widget_get_window(entry.window) : nullptr;
                if (!entry.layer_origin || !gdk_window || gdk_wayland_window_get_wl_surface(gdk_window) != surface)
                    return false;
                origin = entry.layer_origin;
                return true;
            });
            return origin;
        };
        m->surface_pointer = std::make_unique<SurfacePointer>(std::move(origin_of));
    } else if (on_xwayland(gdk_display_get_default())) {
        m->shape_refresh = Native::ShapeRefresh::every_frame;
    }
}

GtkDesktop::~GtkDesktop()
{
    *m->alive = false;
    m->composited_handler.reset();
    m->monitor_watch.reset();
    m->instance_server.reset();
    m->tray.reset();
    m->global_keys.reset();
    m->windows.clear();
    m->surface_pointer.reset();
}

void GtkDesktop::set_events(HostEvents& events)
{
    m->events = &events;
    if (GdkDisplay* display = gdk_display_get_default(); display && !m->monitor_watch)
        m->monitor_watch = std::make_unique<MonitorWatch>(display, [native = m.get()] {
            if (native->events) native->events->on_monitors_changed();
        });
}

void GtkDesktop::serve_second_starts(int listener_fd)
{
    m->instance_server = std::make_unique<InstanceServer>(
        listener_fd, [this](const LaterStartRequest& request) -> Result<InstanceServer::Granted> {
            if (!m->events) return error("the program is still starting");
            if (request.kind == LaterStartRequest::Kind::show)
                return InstanceServer::Granted([this] { m->events->on_second_start(); });
            NIMBREL_TRY(hub_id, m->events->hub_asked_by_later_start(request.hub));
            return InstanceServer::Granted([this, hub_id] { global_keys(*m).press_for(hub_id); });
        });
}

Result<void> GtkDesktop::open_asked_hub(std::string_view name_or_id)
{
    if (!m->events) return error("the program is still starting");
    NIMBREL_TRY(hub_id, m->events->hub_asked_by_later_start(name_or_id));
    global_keys(*m).press_for(std::move(hub_id));
    return success();
}

int GtkDesktop::run()
{
    // An exit requested before the loop runs would be lost, since quitting a loop that is not
    // running does not stop a later run. The flag makes run return the code at once.
    if (!m->exit_requested) g_main_loop_run(m->loop.get());
    return m->exit_code;
}

// A negative delay counts as 0; cast to guint, -1 would become a wait of more than 49 days. The
// task is deleted by the source's destroy notification, so it is freed whether or not it ever ran.
void GtkDesktop::call_later(std::chrono::milliseconds delay, std::function<void()> task)
{
    struct Later {
        std::shared_ptr<bool> desktop_alive;
        std::function<void()> task;
    };
    // GLib's default context takes sources from any thread and runs them on the one
    // that runs the loop.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(0, delay.count())),
        [](gpointer data) -> gboolean {
            auto* later = static_cast<Later*>(data);
            // The source can outlast the desktop. The task shares ownership of the flag, which the
            // desktop's destructor clears, so a late task is skipped without touching the desktop.
            if (*later->desktop_alive) later->task();
            return G_SOURCE_REMOVE;
        },
        new Later{m->alive, std::move(task)}, [](gpointer data) { delete static_cast<Later*>(data); });
}

// Code and flag are set before the loop is told to quit, so run finds them whether it is already
// running or has yet to start. With several requests the last code wins.
void GtkDesktop::request_exit(int code)
{
    m->exit_code = code;
    m->exit_requested = true;
    g_main_loop_quit(m->loop.get());
}

bool GtkDesktop::has_window(std::string_view label) const
{
    return m->windows.find(label) != nullptr;
}

std::vector<std::string> GtkDesktop::window_labels() const
{
    return m->windows.labels();
}

Result<void> GtkDesktop::create_window(const WindowSpec& window_spec)
{
    NIMBREL_CHECK(m->windows.can_add(window_spec));

    auto owned = std::make_unique<WindowEntry>();
    WindowEntry& entry = *owned;
    entry.owner = m.get();
    entry.window_spec = window_spec;
    entry.shape = window_spec.input_shape;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    entry.window = window;
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, window_spec.title.c_str());
    gtk_window_set_decorated(w, window_spec.decorations);
    gtk_window_set_resizable(w, window_spec.resizable);
    int width = page_to_gdk(window_spec.inner_width), height = page_to_gdk(window_spec.inner_height);
    if (window_spec.decorations) fit_in_work_area(window, width, height);
    gtk_window_set_default_size(w, width, height);
    if (!window_spec.resizable) gtk_widget_set_size_request(window, width, height);
    gtk_window_set_keep_above(w, window_spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(w, !window_spec.taskbar_button);
    gtk_window_set_skip_pager_hint(w, !window_spec.taskbar_button);
    if (!window_spec.take_focus) {
        gtk_window_set_focus_on_map(w, FALSE);
        gtk_window_set_accept_focus(w, FALSE);
        // The type hint only counts before the window is mapped, so it is given here
        // and not only by apply_tool_window_style.
        if (!window_spec.taskbar_button) {
            gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
            entry.tool_style = true;
        }
    }
    if (window_spec.transparent) {
        gtk_widget_set_app_paintable(window, TRUE);
        on_screen_changed(window, nullptr, nullptr);
        g_signal_connect(window, "screen-changed", G_CALLBACK(on_screen_changed), nullptr);
        g_signal_connect(window, "realize", G_CALLBACK(on_realize_without_shadow), nullptr);
    }
    if (m->placement == Native::Placement::layer_surfaces && placed_by_us(window_spec)) {
        make_layer_surface(entry);
        if (window_spec.logical_position)
            place_layer_surface(
                entry, {page_to_gdk(window_spec.logical_position->x), page_to_gdk(window_spec.logical_position->y)});
    } else if (window_spec.logical_position) {
        const PixelPoint position{page_to_gdk(window_spec.logical_position->x),
                                  page_to_gdk(window_spec.logical_position->y)};
        gtk_window_move(w, position.x, position.y);
        entry.requested_position = position;
    }

    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &entry);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), &entry);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &entry);
    g_signal_connect(window, "size-allocate", G_CALLBACK(on_size_allocate), &entry);

    m->windows.add(window_spec.label, std::move(owned));
    if (!window_spec.visible && window_spec.hidden_page_delay.count() > 0)
        entry.page_timer =
            SourceId(g_timeout_add(static_cast<guint>(window_spec.hidden_page_delay.count()), on_page_due, &entry));
    else
        attach_web_view(entry);
    if (window_spec.visible)
        gtk_widget_show(window);
    else
        gtk_widget_realize(window);
    apply_shape(entry);
    // Not for a window kept above all others (the pie): with its shape honoured, Xwayland
    // 22 sent it no leave once the pointer left through the shape's edge onto a native
    // window, and the pie never closed (measured on GNOME Shell 43). Mutter's rectangle
    // lets it close; it is open only while the pointer is on it.
    if (m->shape_refresh == Native::ShapeRefresh::every_frame && !window_spec.always_on_top)
        shape_before_every_frame(entry);
    return success();
}

Result<void> GtkDesktop::show_window(std::string_view label)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    prepare_to_show(*entry);
    gtk_widget_show(entry->window);
    return success();
}

Result<void> GtkDesktop::hide_window(std::string_view label)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    gtk_widget_hide(entry->window);
    // Focus given on purpose lasts until the window is hidden again.
    if (entry->tool_style) gtk_window_set_accept_focus(GTK_WINDOW(entry->window), FALSE);
    // The same for a layer surface: the keyboard that focus_window gave it is handed back, unless
    // the window was made to take focus.
    if (entry->layer_origin && !entry->window_spec.take_focus) set_layer_keyboard(*entry, Keyboard::none);
    return success();
}

Result<void> GtkDesktop::focus_window(std::string_view label)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    prepare_to_show(*entry);
    GtkWindow* w = GTK_WINDOW(entry->window);
    // Windows made without focus, or given the tool style, refuse it; without this the request
    // below would not give them the keys.
    gtk_window_set_accept_focus(w, TRUE);
    if (entry->layer_origin) {
        // One surface of ours asks for the keys at a time, or the compositor picks.
        m->windows.for_each([&](WindowEntry& other) {
            if (other.layer_origin && &other != entry) set_layer_keyboard(other, Keyboard::none);
        });
        set_layer_keyboard(*entry, Keyboard::taken);
    }
    // Shown before the timestamp is fetched, because that needs the GdkWindow.
    gtk_widget_show(entry->window);
    // A request that carries no user event is refused by focus-stealing prevention
    // unless it has a fresh server timestamp.
    guint32 time = GDK_CURRENT_TIME;
    if (GdkWindow* gdk_window = gtk_widget_get_window(entry->window); gdk_window && GDK_IS_X11_WINDOW(gdk_window))
        time = gdk_x11_get_server_time(gdk_window);
    gtk_window_present_with_time(w, time);
    // A focused window still needs a focused widget, or key presses would not reach the page.
    if (entry->view) gtk_widget_grab_focus(GTK_WIDGET(entry->view));
    return success();
}

Result<void> GtkDesktop::close_window(std::string_view label)
{
    return m->windows.close(label);
}

Result<void> GtkDesktop::set_always_on_top(std::string_view label, bool on_top)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    // Keeping above is a hint to a window manager, which a layer surface does not have; its place
    // among the layers decides instead.
    if (entry->layer_origin)
        set_layer_above_all(*entry, on_top);
    else
        gtk_window_set_keep_above(GTK_WINDOW(entry->window), on_top);
    return success();
}

Result<void> GtkDesktop::set_outer_position(std::string_view label, PixelPoint position)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    const double device = device_scale(*entry);
    const PixelPoint logical{to_gdk(position.x, device), to_gdk(position.y, device)};
    if (entry->layer_origin) {
        place_layer_surface(*entry, logical);
        return success();
    }
    PixelPoint from = logical;
    if (entry->requested_position) {
        from = *entry->requested_position;
    } else {
        gtk_window_get_position(GTK_WINDOW(entry->window), &from.x, &from.y);
    }
    gtk_window_move(GTK_WINDOW(entry->window), logical.x, logical.y);
    entry->requested_position = logical;
    remap_after_monitor_change(*entry, from, logical);
    return success();
}

Result<void> GtkDesktop::set_logical_inner_size(std::string_view label, double width, double height)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    const int w = page_to_gdk(width);
    const int h = page_to_gdk(height);
    // Checked after scaling and rounding, so a small positive length can fail too: 0.4 at a text
    // scale of 1 rounds to 0.
    if (w <= 0 || h <= 0) return unusable_window_size(w, h);
    // The size request governs a window that cannot be resized, so it has to change along with the
    // size; otherwise the old request would hold.
    if (!entry->window_spec.resizable) gtk_widget_set_size_request(entry->window, w, h);
    gtk_window_resize(GTK_WINDOW(entry->window), w, h);
    return success();
}

Result<double> GtkDesktop::scale_factor(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    return window_scale(*entry);
}

// Takes the first source that applies: the layer origin, then the position last asked for, then
// GTK's own idea of an unmapped window, and last the frame the window manager drew.
Result<PixelPoint> GtkDesktop::outer_position(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    const double scale = device_scale(*entry);
    PixelPoint logical;
    GdkWindow* gdk_window = gtk_widget_get_window(entry->window);
    if (entry->layer_origin) {
        // A layer surface stands where its margins put it; nothing else reports it.
        logical = *entry->layer_origin;
    } else if (entry->requested_position || !gdk_window || !gtk_widget_get_mapped(entry->window)) {
        // Not placed by the window manager yet: where it was asked to go.
        if (entry->requested_position)
            logical = *entry->requested_position;
        else
            gtk_window_get_position(GTK_WINDOW(entry->window), &logical.x, &logical.y);
    } else {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk_window, &frame);
        logical = {frame.x, frame.y};
    }
    // Setting and reading back need not agree to the pixel: 301 at a device scale of 2 is kept as
    // 150 and answered as 300.
    return PixelPoint{static_cast<std::int32_t>(std::lround(logical.x * scale)),
                      static_cast<std::int32_t>(std::lround(logical.y * scale))};
}

Result<PixelSize> GtkDesktop::outer_size(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    const double scale = device_scale(*entry);
    int width = 0, height = 0;
    GdkWindow* gdk_window = gtk_widget_get_window(entry->window);
    // Only a mapped ordinary window has a frame to measure. A layer surface has none, and an
    // unmapped window has none yet, so both answer with the window's own size.
    if (gdk_window && gtk_widget_get_mapped(entry->window) && !entry->layer_origin) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk_window, &frame);
        width = frame.width;
        height = frame.height;
    } else {
        gtk_window_get_size(GTK_WINDOW(entry->window), &width, &height);
    }
    return PixelSize{static_cast<std::uint32_t>(std::lround(width * scale)),
                     static_cast<std::uint32_t>(std::lround(height * scale))};
}

// Answers in device pixels, while set_logical_inner_size takes lengths of the page: a width of 300
// at a text scale of 1.25 and a device scale of 2 is 375 for GDK and 750 here.
Result<PixelSize> GtkDesktop::inner_size(std::string_view label) const
{
    NIMBREL_TRY(entry, m->windows.get(label));
    const double scale = device_scale(*entry);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(entry->window), &width, &height);
    return PixelSize{static_cast<std::uint32_t>(std::lround(width * scale)),
                     static_cast<std::uint32_t>(std::lround(height * scale))};
}

Result<void> GtkDesktop::raise_and_move(std::string_view label, PixelPoint position)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    // Moved before it is shown, so that it does not appear at its old place first.
    NIMBREL_CHECK(set_outer_position(label, position));
    prepare_to_show(*entry);
    if (!gtk_widget_get_visible(entry->window)) {
        // Appearing must not take the keys from the window in use.
        gtk_window_set_focus_on_map(GTK_WINDOW(entry->window), FALSE);
        gtk_widget_show(entry->window);
    }
    // A restack only: raising through the window manager would also activate. A layer
    // surface has no stacking of its own within its layer.
    if (GdkWindow* gdk_window = gtk_widget_get_window(entry->window); gdk_window && !entry->layer_origin)
        gdk_window_raise(gdk_window);
    return success();
}

// Not at the button's release: the page's last moves of the drag may still be on their
// way then (sway sends no frames to a surface wholly beyond its monitor, and the page's
// moves wait for frames), and a surface taken to the other monitor at a stale place and
// then moved within it leaves its picture behind on sway 1.7.
void GtkDesktop::end_drag(std::string_view label)
{
    if (auto* entry = m->windows.find(label); entry && entry->layer_origin) move_to_monitor_of_place(*entry);
}

void GtkDesktop::apply_tool_window_style(std::string_view label)
{
    auto* entry = m->windows.find(label);
    // There is no result to report through, so an unknown label is passed over.
    if (!entry) return;
    GtkWindow* w = GTK_WINDOW(entry->window);
    // Makes hide_window take back any focus given on purpose in the meantime.
    entry->tool_style = true;
    gtk_window_set_accept_focus(w, FALSE);
    gtk_window_set_focus_on_map(w, FALSE);
    gtk_window_set_skip_taskbar_hint(w, TRUE);
    gtk_window_set_skip_pager_hint(w, TRUE);
    if (!gtk_widget_get_mapped(entry->window)) gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_UTILITY);
}

Result<void> GtkDesktop::set_input_shape(std::string_view label, const InputShape& shape)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    // Kept in the entry because resizing and compositing changes apply it again later.
    entry->shape = shape;
    apply_shape(*entry);
    return success();
}

Result<void> GtkDesktop::set_title(std::string_view label, std::string_view title)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    entry->window_spec.title = title;
    // The view passed in need not end in a null character; the stored copy does.
    gtk_window_set_title(GTK_WINDOW(entry->window), entry->window_spec.title.c_str());
    return success();
}

Result<void> GtkDesktop::set_drawn_shape(std::string_view label, std::optional<InputShape> drawn)
{
    NIMBREL_TRY(entry, m->windows.get(label));
    // An empty value takes the drawn shape away again, leaving the input shape untouched.
    entry->drawn_shape = std::move(drawn);
    apply_shape(*entry);
    return success();
}

Result<void> GtkDesktop::broadcast(std::string_view event, std::string_view payload_json)
{
    // The host forms what pages hear; without one no page has the script to hear it.
    if (!m->events) return success();
    // The message is formed once and the same text goes to every window.
    m->windows.broadcast(m->events->event_message(event, payload_json));
    return success();
}

Result<void> GtkDesktop::deliver(std::string_view label, std::string_view message_json)
{
    // Unlike a broadcast, the message goes out as it was given, without the host forming it.
    return m->windows.deliver(label, std::string(message_json));
}

std::string_view GtkDesktop::page_origin() const
{
    // Qualified because the member function of the same name hides the constant here.
    return gtk::page_origin;
}

void GtkDesktop::choose_files(std::string_view label, const FileDialogOptions& options, FilesChosen done)
{
    auto entry = m->windows.get(label);
    // The failure goes through the callback, which then runs before this function returns; the
    // caller has one place to handle both outcomes.
    if (!entry) return done(std::move(entry).take_error());
    open_file_dialog(**entry, options, std::move(done));
}

void GtkDesktop::choose_save_path(std::string_view label, const SaveDialogOptions& options, FilesChosen done)
{
    auto entry = m->windows.get(label);
    if (!entry) return done(std::move(entry).take_error());
    save_file_dialog(**entry, options, std::move(done));
}

Result<bool> GtkDesktop::starts_at_sign_in() const
{
    NIMBREL_TRY(entry, autostart_entry_path());
    // Read from the autostart entry on each call; the desktop keeps no copy that could go stale.
    return autostart_enabled(entry);
}

Result<void> GtkDesktop::set_start_at_sign_in(bool on)
{
    NIMBREL_TRY(entry, autostart_entry_path());
    return on ? enable_autostart(entry, current_program()) : disable_autostart(entry);
}

Result<void> GtkDesktop::install_tray(const TrayMenu& menu)
{
    // A second tray would replace the first and its callback, so it is refused instead.
    if (m->tray) return error(ErrorKind::already_exists, "the tray is already installed");
    // If creation fails, the member stays empty and installing can be tried again. The host is
    // looked up when an item is chosen, so a choice made without one is dropped.
    NIMBREL_TRY(tray, Tray::create(menu, [this](std::string_view id) {
                    if (m->events) m->events->on_tray_item(id);
                }));
    m->tray = std::move(tray);
    return success();
}

}  // namespace nimbrel::platform::gtk
