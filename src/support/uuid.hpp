#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nimbrel {

// Formats 16 random bytes as a version-4 UUID in its 36-character lower-case form.
std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes);

}  // namespace nimbrel
