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
// Above ordinary windows, or above everything (fullscreen windows too).
void set_layer_above_all(WindowEntry& entry, bool above_all);
// Keys reach a layer surface only while it asks for them.
enum class Keyboard { none, taken };
void set_layer_keyboard(WindowEntry& entry, Keyboard keyboard);

// Where the pointer is, in GDK's global pixels, as far as our surfaces can tell: the
// place a surface reports it at, plus the motion since. A surface's own coordinates are
// not used while a button is held (some compositors, sway among them, report them then
// against the place the surface had at the press, so a dragged orb would chase its own
// motion), nor while a move of a surface is on its way (they may count from either place).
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

    struct Listener;

private:
    void seen(wl_surface* surface, double x, double y);
    void moved_by(double dx, double dy);
    void synced(wl_callback* callback);

    OriginOf m_origin_of;
    wl_display* m_display = nullptr;
    OwnedWlPointer m_pointer;
    OwnedRelativePointer m_relative;
    wl_surface* m_surface = nullptr;  // under the pointer, if ours
    int m_buttons_held = 0;
    std::uint64_t m_moves_sent = 0, m_moves_taken = 0;
    struct Sync {
        OwnedWlCallback callback;
        std::uint64_t move = 0;
    };
    std::vector<Sync> m_syncs;
    bool m_known = false;
    double m_x = 0, m_y = 0;
};

}  // namespace nimbrel::platform::gtk
