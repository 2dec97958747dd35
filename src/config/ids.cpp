/*
 * Formats sixteen random bytes as a UUID; a failed draw returns its error, never an id.
 */
#include "config/ids.hpp"

#include <array>

#include "support/uuid.hpp"

namespace nimbrel::config {

Result<std::string> new_id(platform::Services& services)
{
    std::array<std::uint8_t, 16> bytes{};
    NIMBREL_CHECK(services.random_bytes(bytes));
    return format_uuid_v4(bytes);
}

}  // namespace nimbrel::config
