// The pointer's place, reckoned a frame of Wayland pointer events at a time.
#include "platform/gtk/pointer_reckoning.hpp"

#include <algorithm>
#include <utility>

namespace nimbrel::platform::gtk {

void PointerReckoning::entered(double x, double y)
{
    m_over = true;
    m_buttons_held = 0;
    m_motion = PointerPlace{x, y};
}

void PointerReckoning::left()
{
    m_over = false;
    m_motion.reset();
}

void PointerReckoning::motion(double x, double y)
{
    if (m_over) m_motion = PointerPlace{x, y};
}

void PointerReckoning::relative_motion(double dx, double dy)
{
    if (!m_relative) m_relative = PointerPlace{};
    m_relative->x += dx;
    m_relative->y += dy;
}

void PointerReckoning::button(Button state)
{
    if (state == Button::pressed)
        ++m_buttons_held;
    else if (m_buttons_held > 0)
        --m_buttons_held;
}

void PointerReckoning::frame(std::optional<PixelPoint> origin)
{
    const auto motion = std::exchange(m_motion, std::nullopt);
    const auto relative = std::exchange(m_relative, std::nullopt);
    const bool held_with_relative = m_buttons_held > 0 && relative && m_position;
    if (motion && origin && !held_with_relative && !move_on_its_way()) {
        m_position = PointerPlace{origin->x + motion->x, origin->y + motion->y};
        return;
    }
    // Relative motion counts only where the pointer moved on the screen: at the screen's
    // edge a mouse still reports what the hand did.
    if (motion && relative && m_position) {
        m_position->x += relative->x;
        m_position->y += relative->y;
    }
}

void PointerReckoning::moves_taken(std::uint64_t move)
{
    m_moves_taken = std::max(m_moves_taken, std::min(move, m_moves_sent));
}

}  // namespace nimbrel::platform::gtk
