#pragma once

// Where the pointer is on the desktop, reckoned from what a Wayland compositor tells a
// client about its own surfaces: the pointer's place on the surface under it and, where
// the compositor offers it, the relative motion that moved it. Events are taken a frame
// at a time (a compositor sends a frame's relative motion before its position, or after
// it), and the frame decides which of them stands:
//   - No button held: the surface's coordinates, counted from the surface's place.
//   - A button held, with relative motion: the motion. Compositors differ on where a
//     held pointer's coordinates count from (sway: the place the surface had at the
//     press; KWin: its place now), and a dragged orb moves under the pointer.
//   - A button held, without relative motion (an absolute pointer: a tablet, a virtual
//     machine's pointer, KWin's fake input; KWin sends relative motion for relative
//     devices only): the coordinates, counted from the surface's place now.
//   - Coordinates that arrive while a move of one of our surfaces is on its way may count
//     from either place, and are not used.

#include <cstdint>
#include <optional>

#include "port/port.hpp"

namespace nimbrel::platform::gtk {

struct PointerPlace {
    double x = 0, y = 0;
    bool operator==(const PointerPlace&) const = default;
};

class PointerReckoning {
public:
    enum class Button { pressed, released };

    // The pointer came onto a surface of ours; a press made elsewhere is not counted.
    void entered(double x, double y);
    void left();
    // The pointer's place on the surface under it.
    void motion(double x, double y);
    // How far the pointer moved on the screen (accelerated).
    void relative_motion(double dx, double dy);
    void button(Button state);
    // The frame's end: `origin` is the global place of the surface under the pointer, none
    // if it is not one of ours or we know no place for it.
    void frame(std::optional<PixelPoint> origin);

    // A surface of ours was given a new place; answers the move's number.
    std::uint64_t move_sent() { return ++m_moves_sent; }
    // The compositor has taken every move up to `move`.
    void moves_taken(std::uint64_t move);

    bool button_held() const { return m_buttons_held > 0; }
    // None until the pointer has been placed once.
    std::optional<PointerPlace> position() const { return m_position; }

private:
    bool move_on_its_way() const { return m_moves_taken != m_moves_sent; }

    bool m_over = false;
    int m_buttons_held = 0;
    std::optional<PointerPlace> m_motion;    // this frame's place on the surface
    std::optional<PointerPlace> m_relative;  // this frame's relative motion, summed
    std::uint64_t m_moves_sent = 0, m_moves_taken = 0;
    std::optional<PointerPlace> m_position;
};

}  // namespace nimbrel::platform::gtk
