#pragma once

// Orbs and the pie on a Wayland compositor that offers layer surfaces (wlr-layer-shell,
// through gtk-layer-shell): placed by anchors and margins on their monitor, since a
// Wayland client cannot place an ordinary window. There is no global cursor on Wayland
// either; the pointer is known only over our own surfaces, as they report it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gtk/pointer_reckoning.hpp"
#include "port/port.hpp"
#include "support/handle.hpp"

struct wl_callback;
struct wl_display;
struct wl_pointer;
struct zwp_relative_pointer_v1;
struct wl_surface;

namespace nimbrel::platform::gtk {

struct WindowEntry;

void release_wl_pointer(wl_pointer* pointer);
void release_wl_callback(wl_callback* callback);
void release_relative_pointer(zwp_relative_pointer_v1* pointer);
using OwnedWlPointer = Handle<wl_pointer*, release_wl_pointer>;
using OwnedWlCallback = Handle<wl_callback*, release_wl_callback>;
using OwnedRelativePointer = Handle<zwp_relative_pointer_v1*, release_relative_pointer>;

// Whether windows are placed as layer surfaces: GDK runs on Wayland and the compositor
// offers the protocol. Settings and dialogs stay ordinary windows even then.
bool layer_shell_in_use();
// The windows the core places itself: neither framed nor listed in the taskbar.
bool placed_by_us(const WindowSpec& window_spec);

// Before the window is realized: a layer surface anchored to its monitor's top left.
void make_layer_surface(WindowEntry& entry);
// Moves it so that its top-left corner is `point` in GDK's global pixels, on the
// monitor that holds the point (or the nearest).
void place_layer_surface(WindowEntry& entry, PixelPoint point);
// After a drag: onto the monitor that holds its place, if it was kept on another.
void move_to_monitor_of_place(WindowEntry& entry);
// Above ordinary windows, or above everything (fullscreen windows too).
void set_layer_above_all(WindowEntry& entry, bool above_all);
// Keys reach a layer surface only while it asks for them.
enum class Keyboard { none, taken };
void set_layer_keyboard(WindowEntry& entry, Keyboard keyboard);

enum class ButtonHeld { no, yes };

// Where the pointer is, in GDK's global pixels, as far as our surfaces can tell
// (PointerReckoning says how), from a wl_pointer of our own on GDK's seat.
class SurfacePointer {
public:
    // Finds the global top-left corner of a surface of ours (none: not ours).
    using OriginOf = std::function<std::optional<PixelPoint>(wl_surface*)>;
    explicit SurfacePointer(OriginOf origin_of);
    ~SurfacePointer() = default;
    SurfacePointer(const SurfacePointer&) = delete;
    SurfacePointer& operator=(const SurfacePointer&) = delete;

    // The surface was given a new place: sends it now and learns when it is taken.
    void surface_moved(wl_surface* surface);
    // None until the pointer has been over one of our surfaces.
    std::optional<PixelPoint> position() const;
    // A button pressed on one of our surfaces and not yet released.
    ButtonHeld button_held() const;

    struct Listener;

private:
    void after_event();
    void end_frame();
    void sync_after(std::uint64_t move, int rounds);
    void synced(wl_callback* callback);

    OriginOf m_origin_of;
    wl_display* m_display = nullptr;
    OwnedWlPointer m_pointer;
    OwnedRelativePointer m_relative;
    enum class Frames { sent, none };  // wl_pointer before version 5 sends no frames
    Frames m_frames = Frames::none;
    wl_surface* m_surface = nullptr;  // under the pointer, if ours
    // A compositor may apply a surface's new place only after the request that moved it
    // has been answered: KWin rearranges its layer surfaces on a timer that runs in its
    // next loop iteration, and pointer motion sent until then still counts from the old
    // place. Each sync is sent once the one before has come back, so the last is
    // answered two iterations after the move at least.
    static constexpr int sync_rounds = 3;
    struct Sync {
        OwnedWlCallback callback;
        std::uint64_t move = 0;
        int rounds = 0;  // this one and those still to follow
    };
    std::vector<Sync> m_syncs;
    PointerReckoning m_reckoning;
};

}  // namespace nimbrel::platform::gtk
