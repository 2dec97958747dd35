#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "port/port.hpp"

namespace nimbrel::placement {

// Float to pixel: toward zero, saturated to 32 bits, NaN as 0.
std::int32_t truncate_to_pixel(double value);
// Float to pixel: to the nearest, halves away from zero, saturated, NaN as 0.
std::int32_t round_to_pixel(double value);

bool monitor_contains(const platform::MonitorBounds& monitor, std::int64_t x, std::int64_t y);

// The first monitor in enumeration order that holds the point, with its index.
struct FoundMonitor {
    platform::MonitorBounds bounds;
    std::size_t index = 0;
};
std::optional<FoundMonitor> monitor_at(const std::vector<platform::MonitorBounds>& monitors, std::int64_t x,
                                       std::int64_t y);

// Keeps a window of the given size inside the rectangle that holds every monitor.
platform::PixelPoint clamp_to_virtual_screen(const platform::Desktop& desktop, std::int64_t x, std::int64_t y,
                                             std::int64_t width, std::int64_t height);

// `value` pulled into [low, high]; below the range gives `low`, above it `high`, even when
// the range is empty.
std::int64_t clamp_low_first(std::int64_t value, std::int64_t low, std::int64_t high);

// The centre of a window from its outer position and size, halving toward zero.
std::optional<platform::PixelPoint> window_centre(const platform::Desktop& desktop, std::string_view label);

}  // namespace nimbrel::placement
