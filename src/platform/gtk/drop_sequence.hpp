#pragma once

// The four drop phases the page is told of, worked out from the native drag signals.
// GTK asks for the dragged data separately from the motion that starts a drag, and it
// sends a leave right before every drop; this keeps those details from the page, which
// sees enter (with the paths), over…, then drop (with the paths) or leave.

#include <optional>
#include <string>
#include <vector>

#include "port/port.hpp"

namespace nimbrel::platform::gtk {

struct DropMessage {
    DropPhase phase = DropPhase::leave;
    std::optional<std::vector<std::string>> paths;  // on enter and drop
    int x = 0, y = 0;
    bool operator==(const DropMessage&) const = default;
};

class DropSequence {
public:
    // A motion of a file drag. True when the dragged paths must be asked for.
    bool motion(int x, int y, std::vector<DropMessage>& out);
    // The paths asked for at the first motion.
    void paths_arrived(std::vector<std::string> paths, std::vector<DropMessage>& out);
    // The pointer left, or a drop is about to follow: decided by leave_settled.
    void leave();
    bool leave_pending() const { return m_leave_pending; }
    // No drop came after a leave: the drag is over.
    void leave_settled(std::vector<DropMessage>& out);
    // The files were let go; the paths will arrive with dropped().
    void drop(int x, int y);
    bool dropping() const { return m_dropping; }
    void dropped(std::vector<std::string> paths, std::vector<DropMessage>& out);
    // A drag of files is under way (its paths were asked for or a drop waits for them).
    bool active() const { return m_asked || m_dropping; }

private:
    void reset() { *this = DropSequence{}; }
    bool m_asked = false;
    bool m_entered = false;
    bool m_dropping = false;
    bool m_leave_pending = false;
    int m_x = 0, m_y = 0;
};

}  // namespace nimbrel::platform::gtk
