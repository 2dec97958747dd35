// Layer surfaces for the windows the core places itself, and the pointer as our
// surfaces report it.
#include "platform/gtk/layer_surfaces.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "relative-pointer-client.h"

#include "platform/gtk/native.hpp"
#include "platform/gtk/wayland_handles.hpp"

namespace nimbrel::platform::gtk {

bool layer_shell_in_use()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_WAYLAND_DISPLAY(display) && gtk_layer_is_supported();
}

bool placed_by_us(const WindowSpec& window_spec)
{
    return !window_spec.decorations && !window_spec.taskbar_button;
}

namespace {

// The orbs live among ordinary windows. The protocol has no layer in that band: the
// bottom layer lies under every window (on a tiling compositor an orb would never show
// again once a window is open) and the overlay above fullscreen ones. The top layer keeps
// orbs over ordinary windows but under a fullscreen one, which is the nearest. What the
// core keeps above everything (the pie) goes to the overlay, above the orbs too.
GtkLayerShellLayer layer_for(bool above_all)
{
    return above_all ? GTK_LAYER_SHELL_LAYER_OVERLAY : GTK_LAYER_SHELL_LAYER_TOP;
}

}  // namespace

void make_layer_surface(WindowEntry& entry)
{
    GtkWindow* window = GTK_WINDOW(entry.window);
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "nimbrel");
    gtk_layer_set_layer(window, layer_for(entry.window_spec.always_on_top));
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    // Margins count from the monitor's own edges, not from what panels leave free, so a
    // stored place means the same spot with or without a panel.
    gtk_layer_set_exclusive_zone(window, -1);
    set_layer_keyboard(entry, entry.window_spec.take_focus ? Keyboard::taken : Keyboard::none);
    entry.layer_origin = PixelPoint{0, 0};
}

void place_layer_surface(WindowEntry& entry, PixelPoint point)
{
    GtkWindow* window = GTK_WINDOW(entry.window);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(entry.window), point.x, point.y);
    if (!monitor) return;
    // Another monitor maps the surface again as a new one, and while a button is held KWin
    // gives a new surface no pointer events: an orb dragged onto another monitor stopped
    // at its edge, and its page never heard the release. While a button is held the
    // surface stays on its monitor, its margins reaching beyond it: KWin draws it across
    // the monitors, sway on its own monitor only, until the drag's end moves it (end_drag).
    GdkMonitor* current = gtk_layer_get_monitor(window);
    if (current && current != monitor && entry.owner->surface_pointer &&
        entry.owner->surface_pointer->button_held() == ButtonHeld::yes)
        monitor = current;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // Another monitor maps the surface again; the same one must not.
    if (current != monitor) gtk_layer_set_monitor(window, monitor);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, point.x - area.x);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, point.y - area.y);
    entry.layer_origin = point;
    GdkWindow* gdk_window = gtk_widget_get_window(entry.window);
    if (entry.owner->surface_pointer && gdk_window && gtk_widget_get_mapped(entry.window))
        entry.owner->surface_pointer->surface_moved(gdk_wayland_window_get_wl_surface(gdk_window));
}

void move_to_monitor_of_place(WindowEntry& entry)
{
    GdkMonitor* current = gtk_layer_get_monitor(GTK_WINDOW(entry.window));
    if (!entry.layer_origin || !current) return;
    const PixelPoint point = *entry.layer_origin;
    if (gdk_display_get_monitor_at_point(gtk_widget_get_display(entry.window), point.x, point.y) != current)
        place_layer_surface(entry, point);
}

void set_layer_above_all(WindowEntry& entry, bool above_all)
{
    gtk_layer_set_layer(GTK_WINDOW(entry.window), layer_for(above_all));
}

void set_layer_keyboard(WindowEntry& entry, Keyboard keyboard)
{
    // Exclusive, not on demand: a surface asked to take the focus must have it at once,
    // and on demand waits for a click.
    gtk_layer_set_keyboard_mode(GTK_WINDOW(entry.window), keyboard == Keyboard::taken
                                                              ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE
                                                              : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

void release_wl_pointer(wl_pointer* pointer)
{
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}

void release_wl_callback(wl_callback* callback)
{
    wl_callback_destroy(callback);
}

void release_relative_pointer(zwp_relative_pointer_v1* pointer)
{
    zwp_relative_pointer_v1_destroy(pointer);
}

namespace {

void destroy_queue(wl_event_queue* queue)
{
    wl_event_queue_destroy(queue);
}
void destroy_relative_manager(zwp_relative_pointer_manager_v1* manager)
{
    zwp_relative_pointer_manager_v1_destroy(manager);
}
using OwnedQueue = Handle<wl_event_queue*, destroy_queue>;
using OwnedRelativeManager = Handle<zwp_relative_pointer_manager_v1*, destroy_relative_manager>;

// The compositor's relative-pointer manager, asked for on a queue of our own so that
// none of GDK's events is dispatched meanwhile; none where it offers none.
OwnedRelativeManager relative_pointer_manager(wl_display* display)
{
    const OwnedQueue queue(wl_display_create_queue(display));
    const OwnedRegistry registry(wl_display_get_registry(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry.get()), queue.get());
    OwnedRelativeManager manager;
    static constexpr wl_registry_listener listener{
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto& found = *static_cast<OwnedRelativeManager*>(data);
            if (found || std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) != 0) return;
            found = OwnedRelativeManager(static_cast<zwp_relative_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1)));
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry.get(), &listener, &manager);
    wl_display_roundtrip_queue(display, queue.get());
    // What is made from it from now on is dispatched with GDK's own events.
    if (manager) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(manager.get()), nullptr);
    return manager;
}

}  // namespace

struct SurfacePointer::Listener {
    static void enter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
    {
        auto* self = static_cast<SurfacePointer*>(data);
        self->m_surface = surface;
        self->m_reckoning.entered(wl_fixed_to_double(x), wl_fixed_to_double(y));
        self->after_event();
    }
    static void leave(void* data, wl_pointer*, uint32_t, wl_surface*)
    {
        auto* self = static_cast<SurfacePointer*>(data);
        self->m_surface = nullptr;
        self->m_reckoning.left();
        self->after_event();
    }
    static void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
    {
        auto* self = static_cast<SurfacePointer*>(data);
        self->m_reckoning.motion(wl_fixed_to_double(x), wl_fixed_to_double(y));
        self->after_event();
    }
    static void button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state)
    {
        auto* self = static_cast<SurfacePointer*>(data);
        self->m_reckoning.button(state == WL_POINTER_BUTTON_STATE_PRESSED ? PointerReckoning::Button::pressed
                                                                          : PointerReckoning::Button::released);
        self->after_event();
    }
    static void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void frame(void* data, wl_pointer*) { static_cast<SurfacePointer*>(data)->end_frame(); }
    static void axis_source(void*, wl_pointer*, uint32_t) {}
    static void axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static void axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}
    static void relative_motion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                                wl_fixed_t, wl_fixed_t)
    {
        auto* self = static_cast<SurfacePointer*>(data);
        // The accelerated motion: what moved the pointer on the screen.
        self->m_reckoning.relative_motion(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
        self->after_event();
    }
    static void sync_done(void* data, wl_callback* callback, uint32_t)
    {
        static_cast<SurfacePointer*>(data)->synced(callback);
    }

    static constexpr wl_pointer_listener pointer{enter, leave,       motion,    button,        axis,
                                                 frame, axis_source, axis_stop, axis_discrete, axis_value120};
    static constexpr zwp_relative_pointer_v1_listener relative{relative_motion};
    static constexpr wl_callback_listener sync{sync_done};
};

SurfacePointer::SurfacePointer(OriginOf origin_of) : m_origin_of(std::move(origin_of))
{
    // A pointer of our own on GDK's seat: the compositor reports to it what it reports
    // to GDK's, in the same order as the answers to our syncs, which GDK's events
    // (queued apart) would not keep.
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return;
    wl_seat* seat = gdk_wayland_seat_get_wl_seat(gdk_display_get_default_seat(display));
    if (!seat) return;
    m_display = gdk_wayland_display_get_wl_display(display);
    m_pointer = OwnedWlPointer(wl_seat_get_pointer(seat));
    m_frames = wl_pointer_get_version(m_pointer.get()) >= WL_POINTER_FRAME_SINCE_VERSION ? Frames::sent : Frames::none;
    wl_pointer_add_listener(m_pointer.get(), &Listener::pointer, this);
    if (const auto manager = relative_pointer_manager(m_display)) {
        m_relative =
            OwnedRelativePointer(zwp_relative_pointer_manager_v1_get_relative_pointer(manager.get(), m_pointer.get()));
        zwp_relative_pointer_v1_add_listener(m_relative.get(), &Listener::relative, this);
    }
}

ButtonHeld SurfacePointer::button_held() const
{
    return m_reckoning.button_held() ? ButtonHeld::yes : ButtonHeld::no;
}

std::optional<PixelPoint> SurfacePointer::position() const
{
    const auto place = m_reckoning.position();
    if (!place) return std::nullopt;
    return PixelPoint{static_cast<std::int32_t>(std::floor(place->x)), static_cast<std::int32_t>(std::floor(place->y))};
}

void SurfacePointer::surface_moved(wl_surface* surface)
{
    if (!surface || !m_display) return;
    // The new margins go out now rather than with GDK's next frame, and the syncs after
    // them come back once the compositor has taken them.
    wl_surface_commit(surface);
    sync_after(m_reckoning.move_sent(), sync_rounds);
}

void SurfacePointer::sync_after(std::uint64_t move, int rounds)
{
    Sync sync{OwnedWlCallback(wl_display_sync(m_display)), move, rounds};
    wl_callback_add_listener(sync.callback.get(), &Listener::sync, this);
    m_syncs.push_back(std::move(sync));
    wl_display_flush(m_display);
}

void SurfacePointer::after_event()
{
    // Without frames every event stands alone.
    if (m_frames == Frames::none) end_frame();
}

void SurfacePointer::end_frame()
{
    m_reckoning.frame(m_surface ? m_origin_of(m_surface) : std::nullopt);
}

void SurfacePointer::synced(wl_callback* callback)
{
    const auto found =
        std::find_if(m_syncs.begin(), m_syncs.end(), [&](const Sync& sync) { return sync.callback.get() == callback; });
    if (found == m_syncs.end()) return;
    const auto move = found->move;
    const int rounds_left = found->rounds - 1;
    m_syncs.erase(found);
    if (rounds_left > 0)
        sync_after(move, rounds_left);
    else
        m_reckoning.moves_taken(move);
}

}  // namespace nimbrel::platform::gtk
