#pragma once

// Where a window stands once it is resized for a monitor of another scale. Windows grows
// or shrinks a window about its top-left corner; a window the core placed by its centre
// (an orb, whose centre is the hub's place) must keep that centre instead, or it drifts
// by half the change, and a drag saves the drift.

#include "port/port.hpp"

namespace nimbrel::platform {

// The outer position that keeps the centre of a window at `position` of `size` once it
// has `resized` instead; centres are halved toward zero, as the core measures them.
inline PixelPoint keep_centre(PixelPoint position, PixelSize size, PixelSize resized)
{
    const std::int64_t centre_x = std::int64_t{position.x} + size.width / 2;
    const std::int64_t centre_y = std::int64_t{position.y} + size.height / 2;
    return {static_cast<std::int32_t>(centre_x - resized.width / 2),
            static_cast<std::int32_t>(centre_y - resized.height / 2)};
}

}  // namespace nimbrel::platform
