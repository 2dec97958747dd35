/*
 * Turns drag signals into an ordered list of messages, appended to the caller's vector. The first
 * motion asks for the paths, and enter waits until they arrive; a drop that overtakes them sends
 * enter itself.
 */
#include "platform/gtk/drop_sequence.hpp"

namespace nimbrel::platform::gtk {

bool DropSequence::motion(int x, int y, std::vector<DropMessage>& out)
{
    m_leave_pending = false;  // the pointer came back before the leave was told
    m_x = x;
    m_y = y;
    if (!m_asked) {
        m_asked = true;
        return true;
    }
    if (m_entered) out.push_back({DropPhase::over, std::nullopt, x, y});
    return false;
}

void DropSequence::paths_arrived(std::vector<std::string> paths, std::vector<DropMessage>& out)
{
    // Late or repeated data adds no second enter.
    if (!m_asked || m_entered || m_dropping) return;
    m_entered = true;
    out.push_back({DropPhase::enter, std::move(paths), m_x, m_y});
}

void DropSequence::leave()
{
    if (active()) m_leave_pending = true;
}

void DropSequence::leave_settled(std::vector<DropMessage>& out)
{
    if (!m_leave_pending) return;
    // If enter was never told, the drag ends without a leave.
    const bool told = m_entered;
    // Copied out because reset() sets the position back to zero.
    const int x = m_x, y = m_y;
    reset();
    if (told) out.push_back({DropPhase::leave, std::nullopt, x, y});
}

void DropSequence::drop(int x, int y)
{
    m_leave_pending = false;
    m_dropping = true;
    m_x = x;
    m_y = y;
}

void DropSequence::dropped(std::vector<std::string> paths, std::vector<DropMessage>& out)
{
    if (!m_dropping) return;
    // Copies the paths, since the drop message below moves them.
    if (!m_entered) out.push_back({DropPhase::enter, paths, m_x, m_y});
    out.push_back({DropPhase::drop, std::move(paths), m_x, m_y});
    reset();
}

}  // namespace nimbrel::platform::gtk
