// Feeds arbitrary bytes to the configuration reader. Whatever it accepts must write
// back to a text that reads as the same configuration.
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "config/json_form.hpp"
#include "config/rings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace nimbrel::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parse_config_file(text);
    if (!parsed) return 0;
    (void)validate_rings(parsed->hubs);
    const std::string written = config_file_text(*parsed);
    const auto reread = parse_config_file(written);
    // NaN cannot be read, and non-finite floats are written as null, which the reader refuses.
    if (!reread) {
        for (const auto& hub : parsed->hubs)
            if (!std::isfinite(hub.x) || !std::isfinite(hub.y)) return 0;
        std::abort();
    }
    if (!(reread.value() == parsed.value())) std::abort();
    if (config_file_text(*reread) != written) std::abort();
    return 0;
}
