/*
 * Does the pixel arithmetic for placing windows: rounding, finding the monitor under a point and
 * keeping a window on the screen. Coordinates are added in 64 bits and narrowed to 32 only at the
 * end, where `saturate` stops at the limits instead of wrapping.
 */
#include "placement/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nimbrel::placement {
namespace {

std::int32_t saturate(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it as for
    // values out of range; 3e9, for one, stops at 2147483647.
    if (std::isnan(value)) return 0;
    if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t truncate_to_pixel(double value) { return saturate(std::trunc(value)); }

std::int32_t round_to_pixel(double value) { return saturate(std::round(value)); }

bool monitor_contains(const platform::MonitorBounds& m, std::int64_t x, std::int64_t y)
{
    // The left and top edges belong to the monitor, the right and bottom do not: with left 0 and
    // width 1920, x 1919 is inside and 1920 is not.
    return m.left <= x && x < m.left + static_cast<std::int64_t>(m.width) && m.top <= y &&
           y < m.top + static_cast<std::int64_t>(m.height);
}

std::optional<FoundMonitor> monitor_at(const std::vector<platform::MonitorBounds>& monitors, std::int64_t x,
                                       std::int64_t y)
{
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitor_contains(monitors[i], x, y)) return FoundMonitor{monitors[i], i};
    return std::nullopt;
}

std::int64_t clamp_low_first(std::int64_t value, std::int64_t low, std::int64_t high)
{
    // `std::clamp` is undefined when low exceeds high, as for a window wider than the screen. With
    // low 0 and high -200, 50 gives -200 and -50 gives 0.
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

platform::PixelPoint clamp_to_virtual_screen(const platform::Desktop& desktop, std::int64_t x, std::int64_t y,
                                             std::int64_t width, std::int64_t height)
{
    const auto screen = desktop.virtual_screen();
    const std::int64_t left = screen.left, top = screen.top;
    // On a screen 3840 wide from 0, a 90-pixel window gets an x of at most 3750.
    return {saturate(clamp_low_first(x, left, left + screen.width - width)),
            saturate(clamp_low_first(y, top, top + screen.height - height))};
}

std::optional<platform::PixelPoint> window_centre(const platform::Desktop& desktop, std::string_view label)
{
    if (!desktop.has_window(label)) return std::nullopt;
    const auto position = desktop.outer_position(label);
    const auto size = desktop.outer_size(label);
    if (!position || !size) return std::nullopt;
    return platform::PixelPoint{saturate(std::int64_t{position->x} + size->width / 2),
                                saturate(std::int64_t{position->y} + size->height / 2)};
}

}  // namespace nimbrel::placement
